#include "console/host/tty_modes.h"

#include <unistd.h>

namespace kestrova::console::host {
namespace {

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

bool RecordModes(TtyModes& modes, int fd) noexcept {
  if (tcgetattr(fd, &modes.found) != 0) return false;
  modes.raw = MakeRaw(modes.found);
  modes.fd = fd;
  return true;
}

void SetRawModes(const TtyModes& modes) noexcept {
  if (modes.fd >= 0) tcsetattr(modes.fd, TCSANOW, &modes.raw);
}

void SetFoundModes(const TtyModes& modes) noexcept {
  if (modes.fd >= 0) tcsetattr(modes.fd, TCSANOW, &modes.found);
}

bool IsControllingTerminal(int fd) noexcept {
  const pid_t session = tcgetsid(fd);
  return session != -1 && session == ::getsid(0);
}

void DiscardTypedInput(int fd) noexcept { tcflush(fd, TCIFLUSH); }

}  // namespace kestrova::console::host
