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

// A colour as the terminal is to show it: a palette index, or (index -1) an RGB colour.
struct ShownColour {
  int index;
  int red = 0, green = 0, blue = 0;
};
inline bool Shows(const Colour& colour, const ShownColour& wanted) {
  if (colour.isDefault) return false;
  if (wanted.index >= 0) return colour.index == wanted.index;
  return colour.red == wanted.red && colour.green == wanted.green && colour.blue == wanted.blue;
}

// The PC's yellow and brown under the harness's TERM=xterm-256color: the
// nearest entries of the 256-colour palette, 227 (255, 255, 95) and 130
// (175, 95, 0).
inline constexpr ShownColour kYellow256{227};
inline constexpr ShownColour kBrown256{130};
// The PC's yellow (#ffff55) on its brown (#aa5500) as each kind of terminal
// is to show it: in direct colour where COLORTERM says the terminal takes it,
// as the nearest of 256 colours for xterm-256color, and on the Linux console,
// whose palette is the PC's, as its own brown (SGR 43) with yellow as bold
// SGR 33.
struct PcColourCase {
  const char* term;
  const char* colorterm;  // null: not set
  ShownColour yellow;
  ShownColour brown;
  bool bold;
};
inline constexpr PcColourCase kPcColourCases[] = {
    {"xterm-256color", "truecolor", {-1, 255, 255, 85}, {-1, 170, 85, 0}, false},
    {"xterm-256color", nullptr, kYellow256, kBrown256, false},
    {"linux", nullptr, {3}, {3}, true},
};
inline std::string Describe(const PcColourCase& c) {
  return std::string(c.term) + (c.colorterm != nullptr ? std::string(" COLORTERM=") + c.colorterm : "");
}

// A blank shows only its background.
inline bool IsYellowOnBrown(const CellView& cell) {
  return (cell.glyph == U' ' || Shows(cell.fg, kYellow256)) && Shows(cell.bg, kBrown256);
}

// The "frame" scene's frame is on rows 2 to 5.
inline bool FrameShown(const VtermTerminal& term) {
  return term.TrimmedRow(2) == "  ╔══════╗" && term.TrimmedRow(3) == "  ║ Box  ║" &&
         term.TrimmedRow(4) == "  ╟──────╢" && term.TrimmedRow(5) == "  ╚══════╝";
}

// The line editor is waiting for a key with the cursor at `at`.
inline VtermTerminal::Condition EditorWaitsAt(Position at) {
  return [at](const VtermTerminal& t) { return t.CursorVisible() && t.Cursor() == at; };
}

// Presses `key` until the program ends. The end pause drops keys typed
// during its first moments, so one press may not be enough.
inline std::optional<ExitStatus> PressUntilExit(VtermTerminal& term, std::string_view key = "x") {
  for (int tries = 0; tries < 12; ++tries) {  // as long as the harness's patience
    term.SendKeys(key);
    if (auto status = term.WaitForExit(std::chrono::milliseconds(250))) return status;
  }
  return std::nullopt;
}

// The same for a program run from a shell, which stays: presses `key` until
// `ended` holds.
inline bool PressUntil(VtermTerminal& term, const VtermTerminal::Condition& ended, std::string_view key = "x") {
  for (int tries = 0; tries < 12; ++tries) {
    term.SendKeys(key);
    if (term.WaitFor(ended, std::chrono::milliseconds(250))) return true;
  }
  return false;
}

// The row below which nothing is drawn: 0 for a blank screen.
inline int LastDrawnRow(const VtermTerminal& term) {
  for (int row = term.rows(); row >= 1; --row) {
    if (term.Row(row).find_first_not_of(' ') != std::string::npos) return row;
  }
  return 0;
}

// The last bytes the terminal received, control characters made visible:
// for failure messages.
inline std::string ReceivedTail(const VtermTerminal& term, std::size_t count = 120) {
  const std::string& all = term.Received();
  std::string shown;
  for (char c : all.substr(all.size() > count ? all.size() - count : 0)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      shown += "\\e";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += '^';
      shown += static_cast<char>(byte ^ 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

// What a user finds after the program ended: the tty in the modes it had,
// the cursor visible in the default shape, default colours for what comes next.
inline void ExpectTerminalRestored(const VtermTerminal& term) {
  SCOPED_TRACE(::testing::Message() << "last bytes received: " << ReceivedTail(term));
  const termios modes = term.TtyModes();
  EXPECT_TRUE(SameModes(modes, term.InitialModes()));
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ISIG, 0u);
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_EQ(term.CursorShape(), kCursorBlock);
  // Bracketed paste, which libvterm does not report, off again after its last use.
  const std::string& bytes = term.Received();
  const std::size_t pasteOn = bytes.rfind("\x1b[?2004h");
  if (pasteOn != std::string::npos) {
    EXPECT_NE(bytes.find("\x1b[?2004l", pasteOn), std::string::npos) << "bracketed paste left on";
  }
  const CellView pen = term.Pen();
  EXPECT_TRUE(pen.fg.isDefault);
  EXPECT_TRUE(pen.bg.isDefault);
  EXPECT_FALSE(pen.blink);
  EXPECT_FALSE(pen.bold);
}

// The modes the program holds while it runs, each undone after it was last
// set: autowrap, the application keypad and bracketed paste (which libvterm
// does not report), read from the bytes the terminal received.
inline void ExpectHeldModesUndone(const VtermTerminal& term) {
  struct Mode {
    const char* what;
    std::string_view set;
    std::string_view undo;
  };
  const Mode modes[] = {{"autowrap off", "\x1b[?7l", "\x1b[?7h"},
                        {"application keypad", "\x1b=", "\x1b>"},
                        {"bracketed paste", "\x1b[?2004h", "\x1b[?2004l"}};
  const std::string& bytes = term.Received();
  for (const Mode& mode : modes) {
    const std::size_t set = bytes.rfind(mode.set);
    if (set == std::string::npos) continue;
    EXPECT_NE(bytes.find(mode.undo, set), std::string::npos) << mode.what << " left on";
  }
}

// Autowrap as the terminal shows it: a line longer than the row written on
// a fresh last row goes on at the start of the next row.
inline void ExpectAutowrapOn(VtermTerminal& term) {
  const std::string line(static_cast<std::size_t>(term.columns()) + 5, 'w');
  term.WriteToTerminal("\r\n" + line);
  EXPECT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.TrimmedRow(t.Cursor().row) == "wwwww"; }))
      << "autowrap off\n" << term.ScreenText();
}

}  // namespace kestrova::testing
