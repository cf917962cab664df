// What must survive any ending: the terminal's modes as found, the bytes that
// give the display back, and the redirected output not yet written. Signal
// handlers act on this record, so everything in it is prepared beforehand and
// used with async-signal-safe calls only. Every termios call of the program is
// in terminal_record.cpp.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

#include "console/host/render.h"

namespace kestrova::console::host {

struct TerminalRecord {
  static constexpr int kReleased = 0;   // as found: nothing to do
  static constexpr int kTaken = 1;      // raw mode and our screen
  static constexpr int kSuspended = 2;  // given back for a stop; taken again on SIGCONT

  volatile sig_atomic_t state = kReleased;
  int ttyFd = -1;      // the tty whose modes were changed, or -1
  int displayFd = -1;  // where the restore bytes go, or -1
  termios found{};
  termios raw{};
  bool sigintIgnored = false;  // input is not a terminal: SIGINT is ignored for the run
  struct sigaction sigintFound {};
  // Two copies of the restore bytes: the program fills the idle one and then
  // switches, so a handler never sees one half written.
  std::array<std::array<char, Renderer::kRestoreCapacity>, 2> restore{};
  std::array<std::size_t, 2> restoreLength{};
  volatile sig_atomic_t restoreSlot = 0;
  int wakeFd = -1;  // the self-pipe's write end: wakes a waiting ReadKeys
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;

  // Redirected standard output waiting to be written: bytes [start, end) of
  // `pending`. A handler writes exactly those, so nothing is lost or doubled.
  // The console appends at the end too (an OutputSink), on the same thread.
  int outputFd = -1;
  bool outputCanBlock = false;  // not a regular file: written in pieces it has room for
  std::array<char, 64 * 1024> pending{};
  std::atomic<std::size_t> pendingStart{0};
  std::atomic<std::size_t> pendingEnd{0};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free, "read from signal handlers");

// Reads the modes of the tty `fd` into the record; false when it has none.
bool RecordModes(TerminalRecord& record, int fd) noexcept;
// Raw mode on the recorded tty, SIGINT ignored when `ignoreSigint`; the
// record is then taken.
void Take(TerminalRecord& record, bool ignoreSigint) noexcept;
// The one restore path for every ending: the restore bytes, the modes as
// found. Safe to call twice.
void Release(TerminalRecord& record) noexcept;
// `fd` is the controlling terminal of this process's session.
bool IsControllingTerminal(int fd) noexcept;
// Drops what was typed on the tty `fd` and not yet read.
void DiscardTypedInput(int fd) noexcept;
// The bytes a later restore (from a handler too) writes to the display.
void PublishRestoreBytes(TerminalRecord& record, std::string_view bytes) noexcept;

// Waits until `fd` takes more output (a pipe, or a tty opened without blocking).
void AwaitOutput(int fd) noexcept;

// Sets where pending output goes.
void SetOutput(TerminalRecord& record, int fd) noexcept;
// Appends to the pending output, writing it out whenever the buffer is full.
// Returns 0, or the errno of a write that failed.
int AppendOutput(TerminalRecord& record, std::string_view bytes) noexcept;
// Writes out all pending output. Returns 0, or the errno of the write that failed.
int FlushOutput(TerminalRecord& record) noexcept;

// Handlers for every signal whose default action ends the process (each
// restores and then ends the process by the same signal), for the stop and
// continue signals and for SIGWINCH. A signal found ignored stays ignored.
// Only one record at a time may have them.
class SignalHandlers {
 public:
  SignalHandlers() = default;
  ~SignalHandlers() { Uninstall(); }
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // SIGINT is left alone when `keepSigint` (it is ignored for the run instead).
  void Install(TerminalRecord& record, bool keepSigint);
  void Uninstall() noexcept;

 private:
  TerminalRecord* record_ = nullptr;
  std::array<struct sigaction, NSIG> found_{};
  std::array<bool, NSIG> installed_{};
};

}  // namespace kestrova::console::host
