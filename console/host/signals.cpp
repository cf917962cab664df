#include "console/host/signals.h"

#include <errno.h>
#include <pthread.h>

#include <cstddef>

#include "console/host/terminal_record.h"

namespace kestrova::console::host {
namespace {

// The signals whose default action ends the process, with or without a core
// (the real-time signals are added from their range at run time).
constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGQUIT, SIGINT,    SIGPIPE, SIGABRT, SIGALRM, SIGBUS,  SIGFPE,  SIGILL,
    SIGSEGV, SIGSYS,  SIGTRAP, SIGUSR1,   SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kOtherHandled[] = {SIGTSTP, SIGCONT, SIGWINCH};

template <typename Visit>
void ForEachEndingSignal(Visit visit) {
  for (int signal : kEndingSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

sigset_t MakeHandledSet() noexcept {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&set](int signal) { sigaddset(&set, signal); });
  for (int signal : kOtherHandled) sigaddset(&set, signal);
  return set;
}

// Built before main, so handlers only read it.
const sigset_t kHandledSet = MakeHandledSet();

// The record the signal handlers act on (one at a time has them).
TerminalRecord* g_signalTarget = nullptr;

// A crash from a stack overflow still gets its handler run, on this stack,
// unless the process already has one of its own.
alignas(16) std::array<char, 64 * 1024> g_alternateStack;

void UseAlternateStack() noexcept {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t ours{};
  ours.ss_sp = g_alternateStack.data();
  ours.ss_size = g_alternateStack.size();
  sigaltstack(&ours, nullptr);
}

// Returns the disposition it replaced in `found`, when given one.
int SetDisposition(int signal, void (*handler)(int), struct sigaction* found = nullptr) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = kHandledSet;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  return sigaction(signal, &action, found);
}

// Lets `signal` take its default action, so the shell sees the usual status.
// It is raised while the handler still holds it off, so it joins one of its
// kind that came meanwhile (a second SIGTSTP while the terminal was given
// back): the unblock delivers one, and the process stops once, not again
// after the continue.
void ReraiseWithDefault(int signal) noexcept {
  SetDisposition(signal, SIG_DFL);
  raise(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void OnEndingSignal(int signal) {
  if (g_signalTarget != nullptr) {
    GiveBack(*g_signalTarget, TerminalRecord::kReleased);
    WriteOutPending(g_signalTarget->output);
    WriteOutHeldErrors(*g_signalTarget);
  }
  ReraiseWithDefault(signal);
}

void OnStopSignal(int) {
  const int savedErrno = errno;
  if (g_signalTarget != nullptr) GiveBack(*g_signalTarget, TerminalRecord::kSuspended);
  ReraiseWithDefault(SIGTSTP);  // stopped here until SIGCONT
  SetDisposition(SIGTSTP, OnStopSignal);
  if (g_signalTarget != nullptr) TakeAgain(*g_signalTarget);
  errno = savedErrno;
}

void OnContinueSignal(int) {
  const int savedErrno = errno;
  if (g_signalTarget != nullptr) TakeAgain(*g_signalTarget);
  errno = savedErrno;
}

void OnResizeSignal(int) {
  const int savedErrno = errno;
  if (g_signalTarget != nullptr) {
    g_signalTarget->resized = 1;
    Wake(*g_signalTarget);
  }
  errno = savedErrno;
}

}  // namespace

SignalBlock::SignalBlock() noexcept { pthread_sigmask(SIG_BLOCK, &kHandledSet, &old_); }
SignalBlock::~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

void SignalHandlers::Install(TerminalRecord& record) {
  record_ = &record;
  g_signalTarget = &record;
  UseAlternateStack();
  // One call per signal sets the handler and returns what was there. The
  // signals are held meanwhile: one the caller ignores (nohup, a background
  // job) gets its SIG_IGN back before it could reach the handler, and a
  // pending one is then dropped, as if it had stayed ignored throughout.
  const SignalBlock block;
  const auto install = [this](int signal, void (*handler)(int), bool keepIgnored) {
    const auto index = static_cast<std::size_t>(signal);
    if (SetDisposition(signal, handler, &found_[index]) != 0) return;
    if (keepIgnored && found_[index].sa_handler == SIG_IGN) {
      sigaction(signal, &found_[index], nullptr);
      return;
    }
    installed_[index] = true;
  };
  ForEachEndingSignal([&](int signal) { install(signal, OnEndingSignal, true); });
  install(SIGTSTP, OnStopSignal, true);
  install(SIGCONT, OnContinueSignal, false);
  install(SIGWINCH, OnResizeSignal, false);
}

void SignalHandlers::Uninstall() noexcept {
  for (std::size_t signal = 0; signal < installed_.size(); ++signal) {
    if (installed_[signal]) sigaction(static_cast<int>(signal), &found_[signal], nullptr);
    installed_[signal] = false;
  }
  if (record_ != nullptr && g_signalTarget == record_) g_signalTarget = nullptr;
  record_ = nullptr;
}

}  // namespace kestrova::console::host
