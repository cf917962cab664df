// Panes shorter than the screen's 25 rows: what is typed and the end pause
// stay in sight when they stand below the pane's last row.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/tmux/tmux_session.h"
#include "tests/tmux/worksheet_steps.h"

namespace kestrova::testing {
namespace {

// Seven answers to the first figure that are not numbers: each brings
// "Redo from start" and the prompt again at column 1, three rows lower, from
// row 4 to row 25, the screen's last. The pane's last row then shows it, the
// answer is typed behind it, and Ctrl-C there writes "*Break*" behind the
// answer; the line feed before the end pause scrolls the screen by one row.
TEST(ShortWindow, TheTypedAnswerAndTheEndPauseShowOnTheLastRows) {
  const std::string prompt = "Enter miles per week:";
  const int answerColumn = static_cast<int>(prompt.size()) + 1;
  for (const int rows : {23, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    TmuxSession tmux(Worksheet(rows));
    ASSERT_TRUE(tmux.started());
    PassColourQuestion(tmux);
    TypeLines(tmux, "x\nx\nx\nx\nx\nx\nx\n");
    ASSERT_TRUE(tmux.WaitForCursor({rows, answerColumn})) << tmux.Capture();
    EXPECT_EQ(tmux.Cells(rows - 1, 1, 15), "Redo from start") << tmux.Capture();
    EXPECT_EQ(tmux.Cells(rows, 1, answerColumn - 1), prompt) << tmux.Capture();

    tmux.SendText("123");
    EXPECT_TRUE(tmux.WaitForTextAt(rows, answerColumn, "123")) << tmux.Capture();
    EXPECT_TRUE(tmux.WaitForCursor({rows, answerColumn + 3})) << tmux.Capture();

    tmux.SendKeys({"C-c"});
    ASSERT_TRUE(tmux.WaitForTextAt(rows, 1, "Hit any key to return to system")) << tmux.Capture();
    EXPECT_EQ(tmux.Cells(rows - 1, 1, answerColumn + 9), prompt + "123*Break*") << tmux.Capture();
    EXPECT_EQ(PressUntilExit(tmux), std::optional<int>(130));
  }
}

}  // namespace
}  // namespace kestrova::testing
