// The tty's modes: raw mode and the modes as found. Every termios call
// of the program is in tty_modes.cpp.
#pragma once

#include <termios.h>

namespace kestrova::console::host {

struct TtyModes {
  int fd = -1;  // the tty whose modes are changed, or -1
  termios found{};
  termios raw{};
};

// Reads the modes of the tty `fd`; false when it has none.
bool RecordModes(TtyModes& modes, int fd) noexcept;
// Raw mode, or the modes as found, on the recorded tty. Async-signal-safe.
void SetRawModes(const TtyModes& modes) noexcept;
void SetFoundModes(const TtyModes& modes) noexcept;
// `fd` is the controlling terminal of this process's session.
bool IsControllingTerminal(int fd) noexcept;
// Drops what was typed on the tty `fd` and not yet read.
void DiscardTypedInput(int fd) noexcept;

}  // namespace kestrova::console::host
