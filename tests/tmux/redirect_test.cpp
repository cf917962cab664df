// `kestrova > file` typed in a pane: the pane shows the screen, the file
// gets the transcript.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/tmux/tmux_session.h"
#include "tests/tmux/worksheet_steps.h"

namespace kestrova::testing {
namespace {

// The prompts go to the file, so each answer is typed where its prompt was
// placed: the colour question at row 12, column 21, the first figure at
// row 4, column 7.
TEST(OutputToAFile, ThePaneShowsTheTypedAnswersAndTheFileGetsTheTranscript) {
  const ScratchDir scratch;
  const std::string out = scratch.Path("transcript.txt");
  TmuxSession::Options options = Worksheet();
  options.command = {"sh", "-c", "exec \"$0\" > \"$1\"", KESTROVA_PROGRAM_PATH, out};
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitForCursor({12, 21})) << tmux.Capture();
  tmux.SendText("c");
  ASSERT_TRUE(tmux.WaitForTextAt(12, 21, "c")) << tmux.Capture();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForCursor({4, 7})) << tmux.Capture();
  tmux.SendText("2000");
  ASSERT_TRUE(tmux.WaitForTextAt(4, 7, "2000")) << tmux.Capture();
  EXPECT_EQ(tmux.Cursor(), (TmuxSession::Position{4, 11}));

  const std::string answers = GoldenAnswers();
  ASSERT_TRUE(answers.starts_with("c\n2000\n"));
  TypeLines(tmux, answers.substr(6));  // from the Enter after 2000
  EXPECT_EQ(tmux.WaitForExit(), std::optional<int>(0));
  EXPECT_EQ(ReadFile(out), GoldenTranscript());
}

}  // namespace
}  // namespace kestrova::testing
