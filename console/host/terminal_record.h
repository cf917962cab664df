// What must survive any ending: the terminal's modes as found, the bytes that
// give the display back, and the redirected output not yet written. Signal
// handlers act on this record, so everything in it is prepared beforehand and
// used with async-signal-safe calls only.
#pragma once

#include <signal.h>

#include <array>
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

  volatile sig_atomic_t state = kReleased;
  TtyModes modes;
  OutputChannel display;  // where the restore bytes go, or none
  // Two copies of the restore bytes: the program fills the idle one and then
  // switches, so a handler never sees one half written.
  std::array<std::array<char, Renderer::kRestoreCapacity>, 2> restore{};
  std::array<std::size_t, 2> restoreLength{};
  volatile sig_atomic_t restoreSlot = 0;
  int wakeFd = -1;  // the self-pipe's write end: wakes a waiting ReadKeys
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;

  PendingOutput output;  // redirected standard output
};

// Raw mode on the recorded tty; the record is then taken.
void Take(TerminalRecord& record) noexcept;
// The one restore path for every ending: the restore bytes, the modes as
// found. Safe to call twice.
void Release(TerminalRecord& record) noexcept;
// The bytes a later restore (from a handler too) writes to the display.
void PublishRestoreBytes(TerminalRecord& record, std::string_view bytes) noexcept;

// For the signal handlers (async-signal-safe): the terminal given back, the
// record then `next`; taken again after a stop; a waiting ReadKeys woken.
void GiveBack(TerminalRecord& record, int next) noexcept;
void TakeAgain(TerminalRecord& record) noexcept;
void Wake(const TerminalRecord& record) noexcept;

}  // namespace kestrova::console::host
