// What the terminal host keeps, shared by its two halves: tty_host.cpp
// (taking the terminal, drawing, redirected output, the Host interface) and
// tty_input.cpp (the waiting read: typed keys and redirected input). Private
// to the host.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host/key_reading.h"
#include "console/host/render.h"
#include "console/host/signals.h"
#include "console/host/standard_error.h"
#include "console/host/terminal_record.h"
#include "console/host/tty_host.h"

namespace kestrova::console::host {

enum class Ready { kInput, kWake, kInterrupted, kTimeout, kFailed };

struct TtyHost::State {
  using Clock = std::chrono::steady_clock;

  explicit State(TtyHostOptions chosen);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // tty_host.cpp
  void Present(const Screen& screen);
  void WriteDisplay(std::string_view bytes);
  void WriteStdout(std::string_view bytes);
  void FlushStdout();
  void Failed(int error);
  void HandleWakeups();
  void Restore(const Screen& screen);
  int MillisToEnd() const noexcept;

  // tty_input.cpp
  Ready Wait(int millis);
  bool ReadTyped(int millis, std::deque<Key>& keys, bool& readOn);
  void TakeTyped(ssize_t count, const char* bytes, std::size_t size, std::deque<Key>& keys, bool& readOn);
  InputStatus ReadTerminal(std::deque<Key>& keys, std::chrono::milliseconds timeout);
  InputStatus ReadRedirected(std::vector<char>& bytes, std::chrono::milliseconds timeout);

  TtyHostOptions options;
  bool inputIsTerminal;
  bool outputIsTerminal;
  TerminalTraits traits;
  // Where the screen is shown: standard output when it is the terminal, the
  // controlling terminal when only standard input is, or nowhere (-1): the
  // screen then stays an unseen model in memory and Present draws nothing.
  int displayFd = -1;
  bool ownsDisplayFd = false;
  Renderer renderer;
  std::optional<TypedKeys> typed;
  TerminalRecord record;
  std::optional<StandardError> standardError;  // once the display is known
  SignalHandlers handlers;
  int wakeRead = -1;
  // False once the waiting read met a description that does not block (a
  // program before this one may leave O_NONBLOCK on the tty, and its flags
  // are not this program's to change): every wait then polls first.
  bool readWaits = true;

  const Screen* lastScreen = nullptr;  // repainted after a resize or a stop
  Renderer::RestorePlace restorePlace;  // what the published restore bytes were made for
  std::string frame;  // an update's bytes; kept, so that updates allocate nothing
  bool bell = false;
  bool lost = false;  // the terminal went away
  bool outputFailed = false;
  // Set by Restore: the last update and the restore share the bound of an
  // ending the program chose.
  std::optional<Clock::time_point> endingBy;
  // Redirected input read for ReadKeys, before it becomes keys.
  std::vector<char> readBuffer;
  bool inputEnded = false;
};

}  // namespace kestrova::console::host
