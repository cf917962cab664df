// Terminal windows of other sizes, and windows resized while the program runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/demo.h"

namespace kestrova::testing {
namespace {

TEST(Window, TheScreenStandsAtTheTopLeftOfLargerWindows) {
  struct Size {
    int rows;
    int columns;
  };
  constexpr Size kSizes[] = {{24, 80}, {30, 100}, {50, 132}};
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    LaunchOptions options = Demo("frame");
    options.rows = size.rows;
    options.columns = size.columns;
    VtermTerminal term(options);
    ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();
    term.SendKeys("x");
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->IsExit(0)) << *status;
    ExpectTerminalRestored(term);
  }
}

TEST(Window, ResizeRedrawsTheScreen) {
  VtermTerminal term(Demo("frame"));
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();

  // Too small for the screen: something else is shown in its place, and the
  // screen comes back once the window is large enough again.
  term.Resize(20, 60);
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Cell(2, 3).glyph != U'\u2554'; }))
      << term.ScreenText();
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();

  // Larger: whatever was drawn over the screen meanwhile is repainted.
  term.WriteToTerminal("\x1b[H\x1b[2J");
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return !FrameShown(t); }));
  term.Resize(30, 100);
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();
  EXPECT_EQ(term.TrimmedRow(1), "");

  term.SendKeys("x");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  ExpectTerminalRestored(term);
}

// Colour chosen, then `refused` answers to the first figure that are not
// numbers; each brings "Redo from start" and the prompt three rows lower
// (from row 4: rows 7, 10, ... 25, then scrolling). Waits until the editor
// waits on the prompt again on the window's row `row`.
void RefuseFirstFigure(VtermTerminal& term, int refused, int row) {
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 64}))) << term.ScreenText();
  term.SendKeys("c\r");
  ASSERT_TRUE(term.WaitForText("Enter miles per week:")) << term.ScreenText();
  std::string answers;
  for (int i = 0; i < refused; ++i) answers += "x\r";
  term.SendKeys(answers);
  const std::string prompt = "Enter miles per week:";
  ASSERT_TRUE(term.WaitFor([&](const VtermTerminal& t) {
    return EditorWaitsAt({row, 1 + static_cast<int>(prompt.size())})(t) && t.TrimmedRow(row) == prompt &&
           t.TrimmedRow(row - 1) == "Redo from start";
  })) << term.ScreenText();
}

LaunchOptions WorksheetIn(int rows) {
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  options.rows = rows;
  return options;
}

// On 23 and 24 rows the prompt stands lower than the window after refused
// answers: the window follows it, so what is typed shows at the cursor.
TEST(Window, ShortWindowsShowTheTypedAnswerAfterRefusedAnswers) {
  for (const int rows : {23, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    VtermTerminal term(WorksheetIn(rows));
    RefuseFirstFigure(term, 7, rows);  // the prompt on row 25 of the screen
    term.SendKeys("123");
    const std::string typed = "Enter miles per week:123";
    ASSERT_TRUE(term.WaitFor([&typed](const VtermTerminal& t) {
      return t.CursorVisible() && t.TrimmedRow(t.Cursor().row).ends_with(typed) &&
             t.Cursor().column == static_cast<int>(t.TrimmedRow(t.Cursor().row).size()) + 1;
    })) << term.ScreenText();
    term.SendKeys("\r");
    // The next question on the panel's prompt line, row 4: the window shows
    // the top of the screen again.
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 7 + 46}))) << term.ScreenText();
  }
}

// Ctrl-C on a prompt on the window's last row: "*Break*" there, and the end
// pause on the row below, which the window moves down to show.
TEST(Window, TheEndPauseShowsBelowABreakOnTheLastRow) {
  VtermTerminal term(WorksheetIn(24));
  RefuseFirstFigure(term, 8, 24);  // row 25, then one scroll: row 24
  term.SendKeys("42");
  term.SendKeys(std::string(1, keys::Ctrl('C')));
  ASSERT_TRUE(term.WaitForRow(24, "Hit any key to return to system")) << term.ScreenText();
  EXPECT_TRUE(term.TrimmedRow(23).ends_with("Enter miles per week:42*Break*")) << term.ScreenText();
  const auto status = PressUntilExit(term);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(130)) << *status;
  ExpectTerminalRestored(term);
}

}  // namespace
}  // namespace kestrova::testing
