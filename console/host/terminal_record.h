// What must survive any ending: the terminal's modes as found, the bytes that
// give the display back, and the redirected output not yet written. Signal
// handlers act on this record, so everything in it is prepared beforehand and
// used with async-signal-safe calls only.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

#include "console/host/pending_output.h"
#include "console/host/render.h"
#include "console/host/tty_modes.h"

namespace kestrova::console::host {

struct TerminalRecord {
  static constexpr int kReleased = 0;   // as found: nothing to do
  static constexpr int kTaken = 1;      // raw mode and our screen
  static constexpr int kSuspended = 2;  // given back for a stop; taken again on SIGCONT
  // Being given back at an ending the program chose, the restore written
  // with the handlers free: a handler that comes meanwhile finishes it.
  static constexpr int kReleasing = 3;

  volatile sig_atomic_t state = kReleased;
  TtyModes modes;
  OutputChannel display;  // where the restore bytes go, or none
  // Two copies of the restore bytes: the program fills the idle one and then
  // switches, so a handler never sees one half written.
  std::array<std::array<char, Renderer::kRestoreCapacity>, 2> restore{};
  std::array<std::size_t, 2> restoreLength{};
  volatile sig_atomic_t restoreSlot = 0;
  std::atomic<std::size_t> restoreDone{0};  // how much of the restore is out
  int wakeFd = -1;  // the self-pipe's write end: wakes a waiting ReadKeys
  // A wait with no time limit is the read itself, on a descriptor of its
  // own for the tty. While it is armed, a wake points that descriptor at
  // one that is always at its end (`endedFd`), so the read returns at once
  // whether it has blocked already or is about to: a signal just before the
  // read is not missed. The reader points it back (`readDiverted` says so).
  int readFd = -1;
  int endedFd = -1;
  volatile sig_atomic_t readArmed = 0;
  volatile sig_atomic_t readDiverted = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;

  PendingOutput output;  // redirected standard output

  // Lines for standard error held while the terminal shows the screen (see
  // StandardError): standard error is then that terminal, so a handler that
  // ends the run writes them to the display after the restore. Changed only
  // with the handlers held.
  const char* heldErrors = nullptr;
  std::size_t heldErrorsLength = 0;
};

// Raw mode on the recorded tty; the record is then taken.
void Take(TerminalRecord& record) noexcept;
// The one restore path for every ending the program chooses: the restore
// bytes, then the modes as found. It waits for a terminal that takes
// nothing (held by XOFF, a slow link) until the restore is written, the
// terminal is gone, or `patienceMillis` have passed; signals are handled
// meanwhile. Safe to call twice.
void Release(TerminalRecord& record, int patienceMillis = kChosenEndingPatienceMillis) noexcept;
// The bytes a later restore (from a handler too) writes to the display.
void PublishRestoreBytes(TerminalRecord& record, std::string_view bytes) noexcept;

// The descriptors of the read that is its own wait, for the tty `input`;
// without them (readFd -1) every wait polls first.
void OpenWaitingRead(TerminalRecord& record, int input) noexcept;
void CloseWaitingRead(TerminalRecord& record) noexcept;
// The wait for the next bytes with no time limit, in the read itself (so a
// typed key costs this read and the write of its echo). A wake, whether it
// came while the read blocked or just before it, ends it as a read
// interrupted by a signal: -1 with EINTR.
ssize_t ReadWaiting(TerminalRecord& record, int input, char* bytes, std::size_t size) noexcept;

// For the signal handlers (async-signal-safe): the terminal given back, the
// record then `next`; taken again after a stop; a waiting ReadKeys woken.
void GiveBack(TerminalRecord& record, int next) noexcept;
// The held standard-error lines, once: for a handler that ends the run.
void WriteOutHeldErrors(TerminalRecord& record) noexcept;
void TakeAgain(TerminalRecord& record) noexcept;
void Wake(TerminalRecord& record) noexcept;

}  // namespace kestrova::console::host
