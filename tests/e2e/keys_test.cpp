// Key polling on a real terminal: what PollKey returns for the bytes a
// terminal sends, through raw mode and the key decoder.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/demo.h"

namespace kestrova::testing {
namespace {

using namespace keys;

struct KeyCase {
  const char* name;
  std::string bytes;
  const char* codes;  // what the poll returned, as decimal codes
};

TEST(KeysInATerminal, PollReturnsCharactersAndScanCodes) {
  const KeyCase cases[] = {
      {"a", "a", "97"},
      {"Shift-A", "A", "65"},
      {"Enter", std::string(kEnter), "13"},
      {"Backspace", std::string(kBackspace), "8"},
      {"Tab", std::string(kTab), "9"},
      {"Ctrl-C is an ordinary key", std::string(1, keys::Ctrl('C')), "3"},
      {"Ctrl-Z is an ordinary key", std::string(1, keys::Ctrl('Z')), "26"},
      {"Ctrl-\\ is an ordinary key", std::string(1, keys::Ctrl('\\')), "28"},
      {"lone Esc", std::string(kEsc), "27"},
      {"F1", std::string(kF1), "0 59"},
      {"F5", std::string(kF5), "0 63"},
      {"F10", std::string(kF10), "0 68"},
      {"F12", std::string(kF12), "0 134"},
      {"Shift-F1", std::string(kShiftF1), "0 84"},
      {"Ctrl-F5", std::string(kCtrlF5), "0 98"},
      {"Up", std::string(kUp), "0 72"},
      {"Down", std::string(kDown), "0 80"},
      {"Left", std::string(kLeft), "0 75"},
      {"Right", std::string(kRight), "0 77"},
      {"Home", std::string(kHome), "0 71"},
      {"End", std::string(kEnd), "0 79"},
      {"PgUp", std::string(kPgUp), "0 73"},
      {"PgDn", std::string(kPgDn), "0 81"},
      {"Ins", std::string(kIns), "0 82"},
      {"Del", std::string(kDel), "0 83"},
      {"Ctrl-Left", std::string(kCtrlLeft), "0 115"},
      {"Ctrl-Right", std::string(kCtrlRight), "0 116"},
      {"Ctrl-Home", std::string(kCtrlHome), "0 119"},
      {"Ctrl-End", std::string(kCtrlEnd), "0 117"},
      {"Up in application cursor mode", "\x1bOA", "0 72"},
      {"Home as VT220 sends it", "\x1b[1~", "0 71"},
      {"Shift-Tab", std::string(kShiftTab), "0 15"},
      {"Alt-X", Alt('x'), "0 45"},
      {"Alt-A", Alt('a'), "0 30"},
      {"Alt-1", Alt('1'), "0 120"},
      {"Ctrl-2", std::string(1, '\0'), "0 3"},
      {"UTF-8 e acute", "\xC3\xA9", "130"},
      {"UTF-8 box corner", "\xE2\x95\x94", "201"},
      {"Ctrl-Up is dropped", std::string(kCtrlUp) + "b", "98"},
      {"Alt-Enter is dropped", Alt('\r') + "b", "98"},
      {"Ctrl-Break (Pause) is dropped", std::string(kPause) + "c", "99"},
  };
  VtermTerminal term(Demo("keys"));
  ASSERT_TRUE(term.WaitForText(1, "Press keys")) << term.ScreenText();
  int count = 0;
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = std::to_string(++count) + ": Key " + c.codes;
    term.SendKeys(c.bytes);
    // Each result replaces the last, numbered, so a wrong or missing key
    // shows here and not in a later case; after one, the rest would be off.
    ASSERT_TRUE(term.WaitForRow(1, expected)) << "row 1 shows: " << term.TrimmedRow(1);
  }
  term.SendKeys("q");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  ExpectTerminalRestored(term);
}

}  // namespace
}  // namespace kestrova::testing
