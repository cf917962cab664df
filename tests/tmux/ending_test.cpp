// What the shell finds after the worksheet ends normally.
#include <gtest/gtest.h>

#include "tests/tmux/tmux_session.h"
#include "tests/tmux/worksheet_steps.h"

namespace kestrova::testing {
namespace {

// After "N" the screen is cleared and the console's cursor stands on row 1,
// column 1: the shell's next output starts there. The shell stays, so the
// pane keeps what it wrote.
TEST(NormalEnd, TheShellsNextLineIsTheFirstRow) {
  TmuxSession::Options options = Worksheet();
  options.command = {"sh", "-c", "\"$0\"; printf 'NEXT-LINE %s' $?; exec sleep 60", KESTROVA_PROGRAM_PATH};
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitForCursor({12, 64})) << tmux.Capture();
  TypeLines(tmux, GoldenAnswers());
  EXPECT_TRUE(tmux.WaitForTextAt(1, 1, "NEXT-LINE 0")) << tmux.Capture();
  EXPECT_EQ(tmux.Cursor(), (TmuxSession::Position{1, 12}));
}

}  // namespace
}  // namespace kestrova::testing
