// The signal handlers: every signal whose default action ends the process
// gives the terminal back, writes out the pending output and then ends the
// process by that same signal; a stop gives the terminal back until the
// continue; a resize asks for a repaint. The alternate stack lets a crash
// from a stack overflow still run its handler.
#pragma once

#include <signal.h>

#include <array>

namespace kestrova::console::host {

struct TerminalRecord;

// Keeps the handlers out while the program changes what they act on.
// Async-signal-safe.
class SignalBlock {
 public:
  SignalBlock() noexcept;
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

// Installs the handlers for one record at a time. A signal that the parent
// left ignored (nohup, the SIGINT and SIGQUIT of a job started in the
// background by a shell without job control, a SIGTSTP a parent keeps from
// stopping it) stays ignored.
class SignalHandlers {
 public:
  SignalHandlers() = default;
  ~SignalHandlers() { Uninstall(); }
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  void Install(TerminalRecord& record);
  void Uninstall() noexcept;

 private:
  TerminalRecord* record_ = nullptr;
  std::array<struct sigaction, NSIG> found_{};
  std::array<bool, NSIG> installed_{};
};

}  // namespace kestrova::console::host
