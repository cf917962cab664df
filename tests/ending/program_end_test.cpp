/*
 * Runs short programs through a Console on a MemoryHost and checks how each one ends: the report,
 * the exit status and whether a final pause holds the screen. RaiseError, EndOnBreak or
 * EndProgram, called inside the callback given to Run, settles the status that Run returns. Text
 * lands on the in-memory screen when output is a terminal and in stdoutBytes when it is
 * redirected, so a test reads whichever applies. Tests that answer the pause set onWait before
 * Run, because keys typed earlier are dropped. The later tests cover column counting and the bell.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "tests/support/memory_host.h"

namespace kestrova::console {
namespace {

using testing::MemoryHost;

// The name is padded to eight characters and reports print the padding, hence the three spaces in
// "DOMATH   at": two of padding and one separator.
constexpr ModuleId kDomath{"DOMATH  ", 4};

// On a blank row find_last_not_of returns npos, and adding 1 wraps to 0, so the whole text is
// erased and the result is empty.
std::string Trimmed(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(ErrorTable, TextsAndUnprintable) {
  EXPECT_EQ(ErrorMessage(5), "Illegal function call");
  EXPECT_EQ(ErrorMessage(6), "Overflow");
  EXPECT_EQ(ErrorMessage(7), "Out of memory");
  EXPECT_EQ(ErrorMessage(11), "Division by zero");
  EXPECT_EQ(ErrorMessage(13), "Type mismatch");
  EXPECT_EQ(ErrorMessage(14), "Out of string space");
  EXPECT_EQ(ErrorMessage(62), "Input past end of file");
  EXPECT_EQ(ErrorMessage(1), "Unprintable error");
  EXPECT_EQ(ErrorMessage(255), "Unprintable error");
}

TEST(ProgramEnd, FatalReportOnTheTerminalThenThePauseAndOneKey) {
  MemoryHost host;
  Console console(host);
  // The key arrives only once the console waits for one, after the pause has discarded earlier
  // typing.
  host.onWait = [](MemoryHost& h) { h.Type("k"); };
  const int status = console.Run([](Console& c) {
    Console::ModuleScope scope(c, kDomath);
    c.SetColor(14, 6, 6);
    c.ClearScreen();
    c.Locate(5, 1);
    RaiseError(error::kOverflow, std::source_location::current());
  });
  EXPECT_EQ(status, 6);
  const std::string report = Trimmed(console.screen(), 6);
  EXPECT_EQ(report.substr(0, 36), "Overflow in module DOMATH   at addre");
  // The last 4 characters are the hexadecimal number of the raising line. It shifts whenever this
  // file is edited, so only its length is checked.
  EXPECT_EQ(report.size(), std::string("Overflow in module DOMATH   at address 0004:").size() + 4);
  EXPECT_EQ(report.substr(39, 5), "0004:");
  EXPECT_EQ(Trimmed(console.screen(), 8), "Hit any key to return to system");
  // 110 is background 6 times 16 plus foreground 14, the colours set before the error.
  EXPECT_EQ(console.screen().At(6, 1).attr, 110) << "terminal text keeps the cells' colours";
  EXPECT_EQ(console.screen().row(), 9);
  ASSERT_EQ(host.sleeps.size(), 1u) << "one fixed pause before the key is taken";
  // A key held from typing repeats after a quarter to a whole second; the
  // pause lets the report be read, and is over before the user wonders.
  EXPECT_GE(host.sleeps[0], std::chrono::milliseconds(250));
  EXPECT_LE(host.sleeps[0], std::chrono::milliseconds(1000));
  EXPECT_GE(host.discards, 1) << "keys typed during the pause are dropped";
  EXPECT_EQ(host.restores, 1);
  EXPECT_TRUE(host.stdoutBytes.empty());
}

// Defined at the end of this file: it raises "Illegal function call" from
// line 48879, which is BEEF in hexadecimal.
void LocateOffTheScreenOnLineBeef(Console& console);

TEST(ProgramEnd, LocationIsTheModuleNumberAndTheRaisingLineInUpperCaseHex) {
  MemoryHost host;
  Console console(host);
  host.onWait = [](MemoryHost& h) { h.Type("k"); };
  console.Run([&](Console& c) {
    Console::ModuleScope scope(c, {"INPUTNUM", 0x3});
    c.Locate(1, 1);
    // Row 0 is off the screen, and the report names the line of that Locate call, not a line
    // inside the console. The function must therefore stay directly under its #line directive:
    // even a comment between them would turn BEEF into BEF0.
    LocateOffTheScreenOnLineBeef(c);
  });
  EXPECT_EQ(Trimmed(console.screen(), 2), "Illegal function call in module INPUTNUM at address 0003:BEEF");
}

TEST(ProgramEnd, RedirectedOutputGetsTheReportBytesAndNoPause) {
  // Redirected output alone rules out the pause, whether or not a key could be read.
  for (bool stdinTerminal : {true, false}) {
    MemoryHost host;
    host.stdinTerminal = stdinTerminal;
    host.stdoutTerminal = false;
    Console console(host);
    const int status = console.Run([](Console& c) {
      Console::ModuleScope scope(c, kDomath);
      c.PrintText("text");
      RaiseError(error::kDivisionByZero, std::source_location::current());
    });
    EXPECT_EQ(status, 11);
    const std::string start = "text\r\n\r\nDivision by zero in module DOMATH   at address 0004:";
    EXPECT_EQ(host.stdoutBytes.substr(0, start.size()), start);
    EXPECT_EQ(host.stdoutBytes.substr(host.stdoutBytes.size() - 2), "\r\n");
    EXPECT_EQ(host.stdoutBytes.find("Hit any key"), std::string::npos);
    EXPECT_TRUE(host.sleeps.empty());
  }
}

TEST(ProgramEnd, NoPauseWhenOnlyInputIsRedirected) {
  MemoryHost host;
  host.stdinTerminal = false;
  Console console(host);
  const int status = console.Run([](Console&) { RaiseError(error::kOverflow, std::source_location::current()); });
  EXPECT_EQ(status, 6);
  // No ModuleScope is open, so the name is eight blanks between two separating spaces and the
  // number is 0000.
  EXPECT_NE(Trimmed(console.screen(), 2).find("Overflow in module          at address 0000:"), std::string::npos);
  EXPECT_TRUE(host.sleeps.empty());
}

TEST(ProgramEnd, EndOnBreakWritesBreakAtTheCursorAndPauses) {
  MemoryHost host;
  Console console(host);
  host.Type("typed ahead");
  host.onWait = [](MemoryHost& h) { h.Type("k"); };
  const int status = console.Run([](Console& c) {
    c.ClearScreen();
    c.Locate(12, 21);
    c.WriteText("Question:c");
    c.EndOnBreak();
  });
  EXPECT_EQ(status, exit_status::kBreak);
  // The question fills columns 21 to 30 and *Break* follows at column 31. Unlike an error report,
  // no blank row comes before the pause message.
  EXPECT_EQ(Trimmed(console.screen(), 12), std::string(20, ' ') + "Question:c*Break*");
  EXPECT_EQ(Trimmed(console.screen(), 13), "Hit any key to return to system");
  // Neither the text typed ahead nor the answering key is left over for whatever reads the
  // terminal next.
  EXPECT_TRUE(host.typed.empty());
}

TEST(ProgramEnd, NormalEndsHaveNoMessageAndStatusZero) {
  MemoryHost host;
  Console console(host);
  EXPECT_EQ(console.Run([](Console& c) { c.EndProgram(); }), 0);
  EXPECT_EQ(console.Run([](Console&) {}), 0) << "running off the end ends normally";
  EXPECT_TRUE(host.sleeps.empty());
  EXPECT_TRUE(host.stdoutBytes.empty());
  EXPECT_EQ(Trimmed(console.screen(), 1), "");
}

TEST(ProgramEnd, ALostTerminalEndsAtOnce) {
  MemoryHost host;  // no key ever comes: the terminal is reported lost
  Console console(host);
  const int status = console.Run([](Console& c) {
    c.Locate(3, 1);
    RaiseError(error::kOverflow, std::source_location::current());
  });
  // The lost terminal replaces the overflow's own status of 6, and the terminal is still restored
  // once.
  EXPECT_EQ(status, exit_status::kTerminalLost);
  EXPECT_EQ(host.restores, 1);
}

TEST(Console, RedirectedOutputCountsItsOwnColumns) {
  MemoryHost host;
  host.stdoutTerminal = false;
  Console console(host);
  console.Locate(10, 70);  // acts on the unseen display only
  console.WriteText(std::string(75, 'a'));
  console.PrintText("123456");  // does not fit in the 5 columns left
  console.PrintText("");
  console.Beep();
  console.PrintNumber(2500.0f);
  // After 75 letters the six digits would need column 81, so a line end goes out first. The empty
  // text adds a bare line end, and the number carries a blank on each side.
  EXPECT_EQ(host.stdoutBytes, std::string(75, 'a') + "\r\n123456\r\n\r\n\a 2500 \r\n");
  EXPECT_EQ(console.screen().RowText(10), std::string(80, ' ')) << "redirected text never reaches the display";
}

// Texts holding their own line ends: the column after them, worked out by
// hand, decides whether a text that follows fits on the row.
TEST(Console, RedirectedColumnsFollowLineEndsInsideTexts) {
  struct Case {
    std::string text;
    int columnAfter;
  };
  // A return goes back to column 1 and a line feed keeps the column: in "x\ry\n\nz" the return
  // gives 1, y gives 2 and z gives 3.
  const Case cases[] = {
      {"ab\rcd", 3},
      {"abc\n", 4},
      {"0123456789abcdef\rxyz", 4},       // the return among the last bytes of a longer text
      {"0123456789abcdefghij\n", 21},     // a line feed takes no column
      {"\r\n" + std::string(30, 'a'), 31},
      {"x\ry\n\nz", 3},
      {std::string(40, 'a'), 41},
  };
  for (const Case& c : cases) {
    for (const int extra : {0, 1}) {
      MemoryHost host;
      host.stdoutTerminal = false;
      Console console(host);
      console.WriteText(c.text);
      // With extra 0 the text ends exactly in the last column; with 1 it is one too long and must
      // start a new row. For columnAfter 3 the lengths are 78 and 79.
      const std::string next(static_cast<std::size_t>(kColumns + 1 - c.columnAfter + extra), 'x');
      console.PrintText(next);
      const std::string expected = c.text + (extra == 1 ? "\r\n" : "") + next + "\r\n";
      EXPECT_EQ(host.stdoutBytes, expected) << "after " << ::testing::PrintToString(c.text) << ", " << extra;
    }
  }
}

TEST(Console, BeepOnTheTerminalLeavesTheCursor) {
  MemoryHost host;
  Console console(host);
  console.Locate(4, 80);
  console.WriteText("x");
  console.Beep();
  EXPECT_EQ(host.bells, 1);
  // Writing in column 80 leaves the cursor past the end of the row, with no move to the next one
  // yet; the bell must not disturb that state.
  EXPECT_EQ(console.screen().column(), kPastEnd);
  EXPECT_TRUE(host.stdoutBytes.empty());
}

}  // namespace
}  // namespace kestrova::console

// Last in the file, so that the line number set here moves no other line.
namespace kestrova::console {
namespace {
#line 48879
void LocateOffTheScreenOnLineBeef(Console& console) { console.Locate(0, 1); }
}  // namespace
}  // namespace kestrova::console
