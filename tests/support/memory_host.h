// An in-memory host for tests: keys come from a script, redirected output is
// collected, and the display is the console's own screen model.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/host.h"

namespace kestrova::testing {

class MemoryHost : public console::Host {
 public:
  // --- Set by the test --------------------------------------------------------
  bool stdinTerminal = true;
  bool stdoutTerminal = true;
  bool screenShown = true;  // what showsScreen answers
  // Keys the user has typed, delivered in order by ReadKeys.
  std::deque<console::Key> typed;
  // Called when the program would block for input and nothing is typed; it may
  // type more. When it types nothing a wait with a time limit runs out, and a
  // wait without one ends the input: redirected input reports its end, a
  // terminal is reported lost.
  std::function<void(MemoryHost&)> onWait;

  // --- Seen by the test -------------------------------------------------------
  std::string stdoutBytes;
  std::string stderrBytes;
  int bells = 0;
  int presents = 0;
  int discards = 0;
  int restores = 0;
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<std::chrono::milliseconds> timedWaits;  // reads whose time ran out with nothing typed
  int untimedWaits = 0;  // reads that would wait with no time limit and found nothing typed yet

  // Types characters one key each.
  void Type(std::string_view text) {
    for (char c : text) typed.push_back(console::Key::Char(static_cast<std::uint8_t>(c)));
  }

  bool stdinIsTerminal() const override { return stdinTerminal; }
  bool stdoutIsTerminal() const override { return stdoutTerminal; }
  bool showsScreen() const override { return screenShown; }
  void Present(const console::Screen&) override { ++presents; }
  void WriteStdout(std::string_view bytes) override { stdoutBytes.append(bytes); }
  void WriteStderr(std::string_view line) override { stderrBytes.append(line); }
  void Bell() override { ++bells; }

  console::InputStatus ReadKeys(std::deque<console::Key>& keys, std::chrono::milliseconds timeout) override {
    if (typed.empty() && timeout.count() < 0) ++untimedWaits;
    if (typed.empty() && timeout.count() != 0 && onWait) onWait(*this);
    if (typed.empty()) {
      if (timeout.count() > 0) timedWaits.push_back(timeout);
      if (timeout.count() >= 0) return console::InputStatus::kOk;  // the time ran out
      return stdinTerminal ? console::InputStatus::kTerminalLost : console::InputStatus::kEndOfInput;
    }
    // A terminal delivers what has arrived; redirected input is read ahead too.
    keys.insert(keys.end(), typed.begin(), typed.end());
    typed.clear();
    return console::InputStatus::kOk;
  }

  void DiscardTypeahead() override {
    ++discards;
    typed.clear();
  }
  void Sleep(std::chrono::milliseconds duration) override { sleeps.push_back(duration); }
  void Restore(const console::Screen&) override { ++restores; }
};

}  // namespace kestrova::testing
