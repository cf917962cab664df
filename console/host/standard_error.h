// Lines for the user on standard error. Where standard error is the
// terminal that shows the screen (`kestrova < answers` at a terminal), a
// line written while the program holds that terminal would stand in the
// middle of the screen, and the next update would draw over it: there the
// lines are held, and written once the terminal has been given back.
// Elsewhere (a file, a pipe, another terminal) they are written at once.
// Held lines are published in the terminal record, so that an ending by a
// signal writes them after its restore too.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::console::host {

struct TerminalRecord;

class StandardError {
 public:
  // `fd` is standard error; `displayFd` the screen's terminal, or -1 for
  // none; `record` the one the signal handlers act on, or none.
  StandardError(int fd, int displayFd, TerminalRecord* record = nullptr) noexcept;

  // Writes `line`, or holds it until WriteHeld.
  void Write(std::string_view line);

  // The lines held, written once the terminal is given back; a second call
  // writes nothing.
  void WriteHeld() noexcept;

 private:
  void Publish() noexcept;

  int fd_;
  bool hold_;
  TerminalRecord* record_;
  std::string held_;
};

// Whether both descriptors are the same terminal device.
bool SameTerminal(int fd, int other) noexcept;

}  // namespace kestrova::console::host
