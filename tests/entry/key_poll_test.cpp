#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "tests/entry/entry_keys.h"

namespace kestrova::console {
namespace {

using namespace entry_test;

std::string Bytes(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text.push_back(static_cast<char>(code));
  return text;
}

TEST(PollKey, ReportsEachKeyAsItsText) {
  struct PollCase {
    const char* name;
    Key key;
    std::string result;
  };
  const PollCase cases[] = {
      {"a", Key::Char('a'), "a"},
      {"shift-a", Key::Char('A'), "A"},
      {"enter", Key::Char(13), Bytes({13})},
      {"esc", Key::Char(27), Bytes({27})},
      {"backspace", Key::Char(8), Bytes({8})},
      {"ctrl-c is an ordinary key", Key::Char(3), Bytes({3})},
      {"code 255", Key::Char(255), Bytes({255})},
      {"f1", Key::Scan(scan::kF1), Bytes({0, 59})},
      {"up", Key::Scan(scan::kUp), Bytes({0, 72})},
      {"alt-x", Key::Scan(45), Bytes({0, 45})},
      {"shift-tab", Key::Scan(scan::kShiftTab), Bytes({0, 15})},
      {"ctrl-2", Key::Scan(scan::kCtrl2), Bytes({0, 3})},
      {"del", Key::Scan(scan::kDel), Bytes({0, 83})},
      {"ctrl-prtsc", Key::Scan(scan::kCtrlPrtSc), Bytes({0, 114})},
      {"ctrl-pgup", Key::Scan(scan::kCtrlPgUp), Bytes({0, 132})},
      {"alt-equals", Key::Scan(scan::kAltEquals), Bytes({0, 131})},
      {"alt-f12", Key::Scan(scan::kAltF12), Bytes({0, 140})},
      {"alt-f10", Key::Scan(113), Bytes({0, 113})},
      {"ctrl-break dropped", Key::Break(), ""},
      {"unlisted key dropped", Key::Unlisted(), ""},
      {"scan code without a meaning dropped", Key::Scan(141), ""},
      {"keypad centre dropped", Key::Scan(76), ""},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    Console console(host);
    host.typed.push_back(c.key);
    EXPECT_EQ(console.PollKey().view(), c.result);
    EXPECT_TRUE(console.PollKey().empty());
  }
}

// Every key without a character that a PC keyboard gives counts in a wait,
// by its scan code; every other code is dropped. The codes of the PC's keys,
// by name: Alt with the letter keys row by row, the function keys alone and
// with Shift, Ctrl and Alt, the cursor and editing keys, Ctrl with them, Alt
// with the top row.
TEST(PollKey, EveryPcKeyWithoutACharacterCountsAndNoOtherCode) {
  struct Keys {
    const char* name;
    int first;
    int last;
  };
  const Keys reported[] = {
      {"Ctrl-2", 3, 3},          {"Shift-Tab", 15, 15},       {"Alt-Q to Alt-P", 16, 25},
      {"Alt-A to Alt-L", 30, 38}, {"Alt-Z to Alt-M", 44, 50},  {"F1 to F10", 59, 68},
      {"Home, Up, PgUp", 71, 73}, {"Left", 75, 75},            {"Right", 77, 77},
      {"End, Down, PgDn, Ins, Del", 79, 83},                   {"Shift-F1 to Shift-F10", 84, 93},
      {"Ctrl-F1 to Ctrl-F10", 94, 103},                        {"Alt-F1 to Alt-F10", 104, 113},
      {"Ctrl-PrtSc", 114, 114},  {"Ctrl-Left, Ctrl-Right, Ctrl-End, Ctrl-PgDn, Ctrl-Home", 115, 119},
      {"Alt-1 to Alt-0, Alt-minus, Alt-equals", 120, 131},     {"Ctrl-PgUp", 132, 132},
      {"F11, F12 alone and with Shift, Ctrl, Alt", 133, 140},
  };
  for (int code = 0; code < 256; ++code) {
    const char* name = nullptr;
    for (const Keys& keys : reported) {
      if (code >= keys.first && code <= keys.last) name = keys.name;
    }
    SCOPED_TRACE("scan code " + std::to_string(code) + (name ? std::string(" (") + name + ")" : ""));
    MemoryHost host;
    Console console(host);
    host.typed = {Key::Scan(static_cast<std::uint8_t>(code)), Key::Char('z')};
    const std::string expected = name ? Bytes({0, code}) : "z";
    EXPECT_EQ(console.PollKey().view(), expected);
  }
}

TEST(PollKey, DroppedKeysGiveTheNextWaitingKey) {
  MemoryHost host;
  Console console(host);
  host.typed = {Key::Break(), Key::Unlisted(), Key::Scan(141), Key::Char('z')};
  EXPECT_EQ(console.PollKey().view(), "z");
}

TEST(PollKey, KeysComeInTheOrderTypedThenNothing) {
  MemoryHost host;
  Console console(host);
  host.Type("pq");
  EXPECT_EQ(console.PollKey().view(), "p");
  EXPECT_EQ(console.PollKey().view(), "q");
  EXPECT_EQ(console.PollKey(), kNoKey);
}

TEST(PollKey, NoEchoNoCursorNoScreenChange) {
  MemoryHost host;
  Console console(host);
  console.Locate(9, 33);
  console.WriteText("here");
  const Screen::Grid before = console.screen().grid();
  host.typed = {Key::Char('a'), Key::Char(13), Key::Scan(scan::kF1), Ctrl('T'), Key::Char(8), Key::Break()};
  for (int i = 0; i < 8; ++i) (void)console.PollKey();
  EXPECT_TRUE(console.screen().grid() == before);
  EXPECT_EQ(console.screen().row(), 9);
  EXPECT_EQ(console.screen().column(), 37);
  EXPECT_FALSE(console.screen().cursorVisible());
  EXPECT_EQ(host.bells, 0);
  EXPECT_TRUE(host.stdoutBytes.empty());
}

// A wait loop of polls: the first empty polls return at once; then a poll
// sleeps with no time limit until a key arrives and returns that key.
TEST(PollKey, ALoopOfEmptyPollsSleepsUntilAKey) {
  MemoryHost host;
  Console console(host);
  host.onWait = [](MemoryHost& h) { h.Type("k"); };
  int emptyPolls = 0;
  KeyText key;
  while ((key = console.PollKey()).empty()) ASSERT_LT(++emptyPolls, 50);
  EXPECT_EQ(key.view(), "k");
  EXPECT_GT(emptyPolls, 0) << "the first empty polls do not wait";
  EXPECT_EQ(host.untimedWaits, 1);
  EXPECT_TRUE(host.timedWaits.empty()) << "no wait with a time limit, so no wake-ups while idle";

  // The key starts a new run of polls that return at once.
  host.onWait = nullptr;
  EXPECT_EQ(console.PollKey(), kNoKey);
  EXPECT_EQ(host.untimedWaits, 1);
}

// Polls with other work on the screen between them are no idle loop: each
// returns at once, however many come.
TEST(PollKey, PollsBetweenScreenWorkNeverSleep) {
  MemoryHost host;
  Console console(host);
  for (int i = 0; i < 50; ++i) {
    console.WriteText(".");
    ASSERT_EQ(console.PollKey(), kNoKey);
  }
  EXPECT_EQ(host.untimedWaits, 0);
  EXPECT_TRUE(host.timedWaits.empty());
}

TEST(PollKey, RedirectedInputGivesOneByteEachThenEndsTheProgram) {
  for (const bool stdoutRedirected : {false, true}) {
    SCOPED_TRACE(stdoutRedirected ? "output redirected" : "output on the screen");
    MemoryHost host;
    host.stdinTerminal = false;
    host.stdoutTerminal = !stdoutRedirected;
    Console console(host);
    host.Type("xy");
    std::vector<std::string> polls;
    const int status = console.Run([&polls](Console& con) {
      for (;;) polls.emplace_back(con.PollKey().view());
    });
    EXPECT_EQ(status, exit_status::kNormal);
    EXPECT_EQ(polls, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(host.stdoutBytes.empty());
    EXPECT_TRUE(host.sleeps.empty()) << "no end pause";
    EXPECT_EQ(Trimmed(console.screen(), 1), "");
  }
}

// Also after a CR LF pair, whose LF is no key of its own.
TEST(PollKey, RedirectedInputWaitsForTheNextByte) {
  MemoryHost host;
  host.stdinTerminal = false;
  Console console(host);
  host.Type("\r\n");
  host.onWait = [](MemoryHost& h) { h.Type("\x1b"); };
  EXPECT_EQ(console.PollKey().view(), "\r");
  EXPECT_EQ(console.PollKey().view(), "\x1b");
}

}  // namespace
}  // namespace kestrova::console
