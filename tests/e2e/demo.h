// Helpers shared by the end-to-end tests: starting the console demo and the
// checks every ending must pass.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "tests/harness/vterm_terminal.h"

namespace kestrova::testing {

inline LaunchOptions Demo(const std::string& scene) {
  LaunchOptions options;
  options.path = KESTROVA_DEMO_PATH;
  options.args = {scene};
  return options;
}

// The line editor is waiting for a key with the cursor at `at`.
inline VtermTerminal::Condition EditorWaitsAt(Position at) {
  return [at](const VtermTerminal& t) { return t.CursorVisible() && t.Cursor() == at; };
}

// Presses `key` until the program ends. The end pause drops keys typed
// during its first moments, so one press may not be enough.
inline std::optional<ExitStatus> PressUntilExit(VtermTerminal& term, std::string_view key = "x") {
  for (int tries = 0; tries < 40; ++tries) {
    term.SendKeys(key);
    if (auto status = term.WaitForExit(std::chrono::milliseconds(250))) return status;
  }
  return std::nullopt;
}

// The row below which nothing is drawn: 0 for a blank screen.
inline int LastDrawnRow(const VtermTerminal& term) {
  for (int row = term.rows(); row >= 1; --row) {
    if (term.Row(row).find_first_not_of(' ') != std::string::npos) return row;
  }
  return 0;
}

// What a user finds after the program ended: the tty in the modes it had,
// the cursor visible in the default shape, default colours for what comes next.
inline void ExpectTerminalRestored(const VtermTerminal& term) {
  const termios modes = term.TtyModes();
  EXPECT_TRUE(SameModes(modes, term.InitialModes()));
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ISIG, 0u);
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_EQ(term.CursorShape(), kCursorBlock);
  const CellView pen = term.Pen();
  EXPECT_TRUE(pen.fg.isDefault);
  EXPECT_TRUE(pen.bg.isDefault);
  EXPECT_FALSE(pen.blink);
  EXPECT_FALSE(pen.bold);
}

}  // namespace kestrova::testing
