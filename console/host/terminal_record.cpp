#include "console/host/terminal_record.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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

// Keeps the handlers out while the program changes the record.
class SignalBlock {
 public:
  SignalBlock() noexcept { pthread_sigmask(SIG_BLOCK, &kHandledSet, &old_); }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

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

void SetDisposition(int signal, void (*handler)(int)) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = kHandledSet;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigaction(signal, &action, nullptr);
}

void Wake(const TerminalRecord& record) noexcept {
  if (record.wakeFd < 0) return;
  const char byte = 0;
  (void)!::write(record.wakeFd, &byte, 1);
}

void GiveBack(TerminalRecord& record, int next) noexcept {
  if (record.state != TerminalRecord::kTaken) return;
  record.state = next;
  const auto slot = static_cast<std::size_t>(record.restoreSlot);
  if (record.displayFd >= 0 && record.restoreLength[slot] > 0) {
    (void)!::write(record.displayFd, record.restore[slot].data(), record.restoreLength[slot]);
  }
  if (record.ttyFd >= 0) tcsetattr(record.ttyFd, TCSANOW, &record.found);
  if (record.sigintIgnored) sigaction(SIGINT, &record.sigintFound, nullptr);
}

// After a stop: raw mode again, and a full repaint by the next ReadKeys.
void TakeAgain(TerminalRecord& record) noexcept {
  if (record.state == TerminalRecord::kReleased) return;
  record.state = TerminalRecord::kTaken;
  if (record.ttyFd >= 0) tcsetattr(record.ttyFd, TCSANOW, &record.raw);
  if (record.sigintIgnored) SetDisposition(SIGINT, SIG_IGN);
  record.continued = 1;
  Wake(record);
}

// How long a handler waits for a pipe to take more of the pending output
// before it gives up on a reader that has stopped reading.
constexpr int kHandlerOutputWaitMillis = 500;

// From a handler: the pending output, as much as the output takes.
void WriteOutPending(TerminalRecord& record) noexcept {
  std::size_t start = record.pendingStart.load();
  const std::size_t end = record.pendingEnd.load();
  while (record.outputFd >= 0 && start < end) {
    if (record.outputCanBlock) {
      pollfd ready{record.outputFd, POLLOUT, 0};
      if (::poll(&ready, 1, kHandlerOutputWaitMillis) <= 0 || (ready.revents & POLLOUT) == 0) return;
    }
    const std::size_t piece = record.outputCanBlock ? std::min<std::size_t>(end - start, PIPE_BUF) : end - start;
    const ssize_t written = ::write(record.outputFd, record.pending.data() + start, piece);
    if (written > 0) {
      start += static_cast<std::size_t>(written);
    } else if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
      return;
    }
  }
}

// Lets `signal` take its default action, so the shell sees the usual status.
void ReraiseWithDefault(int signal) noexcept {
  SetDisposition(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

void OnEndingSignal(int signal) {
  if (g_signalTarget != nullptr) {
    GiveBack(*g_signalTarget, TerminalRecord::kReleased);
    WriteOutPending(*g_signalTarget);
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

// No echo, no line editing, no signals or flow control from keys, Enter as
// 13 and Ctrl-J as 10, eight-bit input, output as it is written.
termios MakeRaw(termios modes) noexcept {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

void AwaitOutput(int fd) noexcept {
  pollfd ready{fd, POLLOUT, 0};
  ::poll(&ready, 1, -1);
}

bool RecordModes(TerminalRecord& record, int fd) noexcept {
  if (tcgetattr(fd, &record.found) != 0) return false;
  record.raw = MakeRaw(record.found);
  record.ttyFd = fd;
  return true;
}

void Take(TerminalRecord& record, bool ignoreSigint) noexcept {
  const SignalBlock block;
  if (record.ttyFd >= 0) tcsetattr(record.ttyFd, TCSANOW, &record.raw);
  if (ignoreSigint) {
    // Ctrl-C on the terminal must not stop a run that reads its input from elsewhere.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    record.sigintIgnored = sigaction(SIGINT, &ignore, &record.sigintFound) == 0;
  }
  record.state = TerminalRecord::kTaken;
}

void Release(TerminalRecord& record) noexcept {
  const SignalBlock block;
  GiveBack(record, TerminalRecord::kReleased);
}

bool IsControllingTerminal(int fd) noexcept {
  const pid_t session = tcgetsid(fd);
  return session != -1 && session == ::getsid(0);
}

void DiscardTypedInput(int fd) noexcept { tcflush(fd, TCIFLUSH); }

void PublishRestoreBytes(TerminalRecord& record, std::string_view bytes) noexcept {
  const auto idle = static_cast<std::size_t>(1 - record.restoreSlot);
  const std::size_t length = std::min(bytes.size(), record.restore[idle].size());
  std::memcpy(record.restore[idle].data(), bytes.data(), length);
  record.restoreLength[idle] = length;
  record.restoreSlot = static_cast<sig_atomic_t>(idle);
}

void SetOutput(TerminalRecord& record, int fd) noexcept {
  struct stat status {};
  // Only a regular file is sure to take a write without waiting on a reader.
  record.outputCanBlock = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
  record.outputFd = fd;
}

int AppendOutput(TerminalRecord& record, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const std::size_t end = record.pendingEnd.load(std::memory_order_relaxed);
    const std::size_t room = record.pending.size() - end;
    if (room == 0) {
      if (const int error = FlushOutput(record); error != 0) return error;
      continue;
    }
    const std::size_t piece = std::min(room, bytes.size());
    std::memcpy(record.pending.data() + end, bytes.data(), piece);
    record.pendingEnd.store(end + piece, std::memory_order_release);  // a handler may write them from now on
    bytes.remove_prefix(piece);
  }
  return 0;
}

// Each write() runs with the handlers held off, so that a handler knows
// exactly which bytes are written. A pipe is first waited on with the
// handlers free, and then given no more than it has room for, so a write
// never blocks while they are held off.
int FlushOutput(TerminalRecord& record) noexcept {
  const std::size_t end = record.pendingEnd.load(std::memory_order_relaxed);
  for (std::size_t start = record.pendingStart.load(std::memory_order_relaxed); start < end;) {
    if (record.outputCanBlock) AwaitOutput(record.outputFd);
    const std::size_t piece = record.outputCanBlock ? std::min<std::size_t>(end - start, PIPE_BUF) : end - start;
    ssize_t written = 0;
    int error = 0;
    {
      const SignalBlock block;
      written = ::write(record.outputFd, record.pending.data() + start, piece);
      error = errno;
      if (written > 0) record.pendingStart.store(start += static_cast<std::size_t>(written));
    }
    // A SIGPIPE or SIGXFSZ the write raised has been handled by now.
    if (written == 0) return EIO;
    if (written < 0 && error != EINTR && error != EAGAIN) return error;
    if (written < 0 && error == EAGAIN) AwaitOutput(record.outputFd);
  }
  // The end first: a handler between the two stores finds nothing to write.
  record.pendingEnd.store(0);
  record.pendingStart.store(0);
  return 0;
}

void SignalHandlers::Install(TerminalRecord& record, bool keepSigint) {
  record_ = &record;
  g_signalTarget = &record;
  UseAlternateStack();
  const auto install = [this](int signal, void (*handler)(int), bool keepIgnored) {
    const auto index = static_cast<std::size_t>(signal);
    if (sigaction(signal, nullptr, &found_[index]) != 0) return;
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (keepIgnored && found_[index].sa_handler == SIG_IGN) return;
    installed_[index] = true;
    SetDisposition(signal, handler);
  };
  ForEachEndingSignal([&](int signal) {
    if (signal == SIGINT && keepSigint) return;
    install(signal, OnEndingSignal, true);
  });
  install(SIGTSTP, OnStopSignal, false);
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
