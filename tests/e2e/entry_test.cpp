// Typing an answer on a real terminal: the keys as a terminal sends them,
// through raw mode, the key decoder and the line editor, to what the screen
// shows and the answer the program receives.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/demo.h"

namespace kestrova::testing {
namespace {

using namespace keys;

// Turns the single character from keys::Ctrl into a string, so that it can be joined to literals
// with +. The call must stay qualified: a bare Ctrl here would name this function itself.
std::string Ctrl(char key) { return std::string(1, keys::Ctrl(key)); }

// The "answer" scene: the prompt "Answer? " at row 4, column 7, so typing
// starts in column 15; the answer is shown on row 5 after Enter.
constexpr Position kAnswerStart{4, 15};

// One line-editing case. The texts shown and received are kept apart because they can differ:
// blanks around an answer and the quotes around a quoted one show on the screen but are not in the
// answer.
struct EditCase {
  const char* name;
  std::string keys;    // sent at once, as type-ahead, then Enter
  std::string shown;   // row 4 after the prompt, as UTF-8
  std::string answer;  // as the program received it, as UTF-8
};

// Each case gets its own run of the program, so an insert mode left on by one cannot change the
// next.
TEST(Entry, KeysEditTheLineAsTheKeyTableSays) {
  // Expected texts follow from where the cursor stands. After "abcd" two Lefts put it on the c: in
  // insert mode x goes before it, giving "abxcd", while in overwrite mode x would replace it. Tab
  // stops count from the start of the answer, not from the screen's edge: "abcde" fills offsets 0
  // to 4, so three blanks lead to offset 8. The control characters that are typed appear as their
  // code page 437 glyphs, such as U+203C for Ctrl-S (0x13).
  const EditCase cases[] = {
      {"overwrite after Left", "abc" + std::string(kLeft) + std::string(kLeft) + "x", "axc", "axc"},
      {"insert after Ins", "abcd" + std::string(kLeft) + std::string(kLeft) + std::string(kIns) + "x", "abxcd", "abxcd"},
      {"insert after Ctrl-R", "abcd" + std::string(kLeft) + std::string(kLeft) + Ctrl('R') + "x", "abxcd", "abxcd"},
      {"a cursor key ends insert", "abcd" + std::string(kHome) + std::string(kIns) + std::string(kRight) + "x", "axcd",
       "axcd"},
      {"Del under the cursor", "abc" + std::string(kHome) + std::string(kDel), "bc", "bc"},
      {"Backspace", "abc" + std::string(kBackspace), "ab", "ab"},
      {"Ctrl-H is Backspace", "abc" + Ctrl('H'), "ab", "ab"},
      {"Backspace at the start deletes under the cursor", "abc" + std::string(kHome) + std::string(kBackspace), "bc",
       "bc"},
      {"Tab to the next multiple of 8", "abcde" + std::string(kTab) + "x", "abcde   x", "abcde   x"},
      {"Right at the end types a blank", "ab" + std::string(kRight) + "c", "ab c", "ab c"},
      {"Ctrl-Left twice", "one two" + std::string(kCtrlLeft) + std::string(kCtrlLeft) + "X", "Xne two", "Xne two"},
      {"Ctrl-B is word left", "one two" + Ctrl('B') + "X", "one Xwo", "one Xwo"},
      {"Ctrl-Right", "one two" + std::string(kHome) + std::string(kCtrlRight) + "X", "one Xwo", "one Xwo"},
      {"Ctrl-F is word right", "a-b" + Ctrl('K') + Ctrl('F') + "X", "a-X", "a-X"},
      {"End", "abc" + std::string(kHome) + std::string(kEnd) + "d", "abcd", "abcd"},
      {"Ctrl-K and Ctrl-N are Home and End", "abc" + Ctrl('K') + "X" + Ctrl('N') + "d", "Xbcd", "Xbcd"},
      {"Ctrl-End erases to the end",
       "abcdef" + std::string(kHome) + std::string(kRight) + std::string(kRight) + std::string(kCtrlEnd), "ab", "ab"},
      {"Ctrl-E erases to the end", "abcdef" + std::string(kLeft) + std::string(kLeft) + Ctrl('E'), "abcd", "abcd"},
      {"Ctrl-U erases the line", "hello" + Ctrl('U') + "bye", "bye", "bye"},
      {"Ctrl-] and Ctrl-\\ are Left and Right", "abc" + Ctrl(']') + Ctrl(']') + Ctrl('\\') + "x", "abx", "abx"},
      {"Ctrl-J does nothing", "a" + Ctrl('J') + "b", "ab", "ab"},
      {"F1 does nothing", "ab" + std::string(kF1) + "c", "abc", "abc"},
      // Raw mode: none of these may stop, suspend or quote; they are typed.
      {"control characters are typed", "a" + Ctrl('S') + Ctrl('Q') + Ctrl('V') + Ctrl('Z') + "b",
       "a\u203C\u25C4\u25AC\u2192b", "a\u203C\u25C4\u25AC\u2192b"},
      {"UTF-8 input", "caf\xC3\xA9 \xE2\x95\x94", "caf\u00E9 \u2554", "caf\u00E9 \u2554"},
      {"blanks around the answer", "  c  ", "  c", "c"},
      {"a quoted comma", "\"c,d\"", "\"c,d\"", "c,d"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    VtermTerminal term(Demo("answer"));
    // Keys go out only once the editor waits. Sent earlier, Ctrl-S, Ctrl-U or Ctrl-Z could still
    // meet the tty's normal modes and be acted on there.
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt(kAnswerStart))) << term.ScreenText();
    term.SendKeys(c.keys);
    term.SendKeys(kEnter);
    // Six blanks because the prompt starts in column 7; TrimmedRow cuts blanks on the right only.
    const std::string shown = "      Answer? " + c.shown;
    const std::string answer = "Answer [" + c.answer + "]";
    // The result is not checked here: after a timeout the comparisons below fail and print the row
    // that differs.
    term.WaitFor([&](const VtermTerminal& t) { return t.TrimmedRow(4) == shown && t.TrimmedRow(5) == answer; });
    EXPECT_EQ(term.TrimmedRow(4), shown);
    // This ends the whole test, so the cases after a wrong answer are not run.
    ASSERT_EQ(term.TrimmedRow(5), answer) << term.ScreenText();
    EXPECT_FALSE(term.CursorVisible());
  }
}

TEST(Entry, PromptAnswerAndCursorShapes) {
  VtermTerminal term(Demo("question"));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 64}))) << term.ScreenText();
  // find counts from 0, so 20 is column 21. The prompt's 43 characters end in column 63, and the
  // cursor waits in 64.
  EXPECT_EQ(term.Row(12).find("Color or Monochrome? (C/M Then press enter)"), 20u);
  EXPECT_EQ(term.CursorShape(), kCursorUnderline);  // overwrite mode

  term.SendKeys("c");
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 65}))) << term.ScreenText();
  EXPECT_EQ(term.Cell(12, 64).glyph, U'c');
  term.SendKeys(kIns);
  // The block must be seen before Ins is pressed again. Otherwise the wait for the underline could
  // be met by the shape from before the first press.
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.CursorShape() == kCursorBlock; }));
  term.SendKeys(kIns);
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.CursorShape() == kCursorUnderline; }));

  term.SendKeys(kEnter);
  ASSERT_TRUE(term.WaitForRow(13, "Answer [c]")) << term.ScreenText();
  EXPECT_FALSE(term.CursorVisible());
  term.SendKeys("x");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  // Editing ended with the underline shape, so the check for the block also shows that the program
  // put the shape back.
  ExpectTerminalRestored(term);
}

TEST(Entry, LoneEscErasesTheLine) {
  VtermTerminal term(Demo("answer"));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt(kAnswerStart))) << term.ScreenText();
  term.SendKeys("hello");
  // Column 15 plus five letters.
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 20}))) << term.ScreenText();
  term.SendKeys(kEsc);  // alone: nothing follows it soon
  // Esc also begins the sequences of other keys, so "bye" must wait until the erased line shows
  // that Esc was taken by itself.
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt(kAnswerStart))) << term.ScreenText();
  EXPECT_EQ(term.TrimmedRow(4), "      Answer?");
  term.SendKeys("bye");
  term.SendKeys(kEnter);
  ASSERT_TRUE(term.WaitForRow(5, "Answer [bye]")) << term.ScreenText();
}

TEST(Entry, UpArrowRingsTheBell) {
  VtermTerminal term(Demo("answer"));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt(kAnswerStart))) << term.ScreenText();
  term.SendKeys("ab" + std::string(kUp) + "c" + std::string(kEnter));
  ASSERT_TRUE(term.WaitForRow(5, "Answer [abc]")) << term.ScreenText();
  // Counted once the answer is shown, when the Up typed before Enter has been handled.
  EXPECT_EQ(term.Bells(), 1);
}

TEST(Entry, TheBellOfAKeyAloneIsOneByte) {
  VtermTerminal term(Demo("answer"));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt(kAnswerStart))) << term.ScreenText();
  term.SendKeys("ab");
  const Position afterAb{kAnswerStart.row, kAnswerStart.column + 2};
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt(afterAb))) << term.ScreenText();
  const std::size_t before = term.Received().size();
  term.SendKeys(kUp);
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Bells() == 1; })) << term.ScreenText();
  term.Pump(std::chrono::milliseconds(200));  // whatever else the key brings
  // An exact match: a redraw or a cursor sequence sent along with the bell would fail here.
  EXPECT_EQ(term.Received().substr(before), "\a");
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_EQ(term.Cursor(), afterAb);
}

TEST(Entry, RefusedAnswerIsAskedAgainBelow) {
  VtermTerminal term(Demo("question"));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 64}))) << term.ScreenText();
  // The unquoted comma makes the answer refused; inside quotes, as in the key table, it is
  // accepted.
  term.SendKeys("c," + std::string(kEnter));
  // The repeated prompt starts in column 1, so its 43 characters leave the cursor in column 44.
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({15, 44}))) << term.ScreenText();
  EXPECT_EQ(term.TrimmedRow(13), "");
  EXPECT_EQ(term.TrimmedRow(14), "Redo from start");
  EXPECT_EQ(term.TrimmedRow(15), "Color or Monochrome? (C/M Then press enter)");
  EXPECT_NE(term.Row(12).find("enter)c,"), std::string::npos);  // the refused answer stays in view
  term.SendKeys("M" + std::string(kEnter));
  ASSERT_TRUE(term.WaitForRow(16, "Answer [M]")) << term.ScreenText();
}

TEST(Entry, AnswerWrapsPastColumn80AndLeftGoesBack) {
  VtermTerminal term(Demo("answer"));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt(kAnswerStart))) << term.ScreenText();
  const std::string typed = std::string(66, 'a') + "bcde";  // 66 fill row 4 to column 80
  term.SendKeys(typed);
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({5, 5}))) << term.ScreenText();
  EXPECT_EQ(term.TrimmedRow(5), "bcde");
  EXPECT_EQ(term.Cell(4, 80).glyph, U'a');
  // Four Lefts reach column 1 of row 5; the fifth must cross to column 80 of row 4.
  term.SendKeys(std::string(kLeft) + std::string(kLeft) + std::string(kLeft) + std::string(kLeft) +
                std::string(kLeft));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 80}))) << term.ScreenText();
  term.SendKeys("z" + std::string(kEnter));
  // The z replaced the last of the 66 a's, leaving 65. The answer is on row 6 because the typed
  // text takes up rows 4 and 5.
  ASSERT_TRUE(term.WaitForRow(6, "Answer [" + std::string(65, 'a') + "zbcde]")) << term.ScreenText();
}

TEST(Entry, CtrlTShowsAndHidesTheFunctionKeyLine) {
  VtermTerminal term(Demo("answer"));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt(kAnswerStart))) << term.ScreenText();
  term.SendKeys("ab" + Ctrl('T'));
  std::string line;
  for (int key = 1; key <= 10; ++key) {
    std::string field = std::to_string(key);
    // Ten fields of 8 columns fill all 80, so the untrimmed row can be compared.
    field.resize(8, ' ');
    line += field;
  }
  ASSERT_TRUE(term.WaitFor([&line](const VtermTerminal& t) { return t.Row(25) == line; })) << term.ScreenText();
  // The cursor is back after "ab", at 15 + 2; drawing row 25 must not move the place of typing.
  EXPECT_TRUE(term.WaitFor(EditorWaitsAt({4, 17})));
  term.SendKeys(Ctrl('T'));
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.TrimmedRow(25).empty(); })) << term.ScreenText();
  term.SendKeys("c" + std::string(kEnter));
  ASSERT_TRUE(term.WaitForRow(5, "Answer [abc]")) << term.ScreenText();
}

// Ctrl-C, and the Pause key where the terminal reports it, as Ctrl-Break.
TEST(Entry, BreakKeysEndWithTheEndPause) {
  struct BreakKey {
    const char* name;
    std::string bytes;
  };
  const BreakKey breakKeys[] = {
      {"Ctrl-C", Ctrl('C')},
      {"Pause in the kitty keyboard protocol", std::string(kPause)},
      {"Pause on the Linux console", "\x1b[P"},
  };
  for (const auto& [name, breakKey] : breakKeys) {
    SCOPED_TRACE(name);
    VtermTerminal term(Demo("question"));
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 64}))) << term.ScreenText();
    // Left puts the cursor on the d, so the row checked below shows that *Break* goes after the
    // typed text and does not overwrite the d.
    term.SendKeys("cd" + std::string(kLeft));
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 65}))) << term.ScreenText();
    term.SendKeys(breakKey);
    ASSERT_TRUE(term.WaitForRow(13, "Hit any key to return to system")) << term.ScreenText();
    EXPECT_EQ(term.TrimmedRow(12),
              std::string(20, ' ') + "Color or Monochrome? (C/M Then press enter)cd*Break*");

    const auto status = PressUntilExit(term);
    ASSERT_TRUE(status.has_value());
    // An ordinary exit whose status is 128 + SIGINT, as a shell reports an interrupted program; it
    // is not a death by signal, so IsSignal would not hold.
    EXPECT_TRUE(status->IsExit(130)) << *status;
    ExpectTerminalRestored(term);
  }
}

TEST(Entry, NumberIsRefusedUntilItIsOne) {
  VtermTerminal term(Demo("number"));
  // "Miles per week? " from column 7 ends in column 22.
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 23}))) << term.ScreenText();
  term.SendKeys("abc" + std::string(kEnter));
  // The prompt now starts in column 1, and its 16 characters, the last a blank, put the cursor in
  // column 17.
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({7, 17}))) << term.ScreenText();
  EXPECT_EQ(term.TrimmedRow(6), "Redo from start");
  EXPECT_EQ(term.TrimmedRow(7), "Miles per week?");
  term.SendKeys("12.5" + std::string(kEnter));
  ASSERT_TRUE(term.WaitForRow(8, "Figure 12.5")) << term.ScreenText();
}

}  // namespace
}  // namespace kestrova::testing
