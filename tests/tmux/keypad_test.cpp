// The numeric keypad as tmux delivers it to the real program.
#include <gtest/gtest.h>

#include "tests/tmux/tmux_session.h"

namespace kestrova::testing {
namespace {

TmuxSession::Options Worksheet() {
  TmuxSession::Options options;
  options.command = {KESTROVA_PROGRAM_PATH};
  return options;
}

// The colour question is asked from row 12, column 21; its answer starts in
// column 64. The first figure's prompt then stands on row 4 from column 7.
void PassColourQuestion(TmuxSession& tmux) {
  ASSERT_TRUE(tmux.WaitForCursor({12, 64})) << tmux.Capture();
  tmux.SendKeys({"c", "Enter"});
  ASSERT_TRUE(tmux.WaitForTextAt(4, 7, "Enter miles per week:")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitForCursor({4, 28})) << tmux.Capture();
}

TEST(Keypad, DigitsAndEnterGiveAnAnswer) {
  TmuxSession tmux(Worksheet());
  ASSERT_TRUE(tmux.started());
  PassColourQuestion(tmux);
  tmux.SendKeys({"KP2", "KP0", "KP0", "KP0"});
  ASSERT_TRUE(tmux.WaitForTextAt(4, 28, "2000")) << tmux.Capture();
  tmux.SendKeys({"KPEnter"});
  EXPECT_TRUE(tmux.WaitForTextAt(4, 7, "Enter average fuel price per gallon")) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitForTextAt(5, 22, " 2000 ")) << tmux.Capture();
}

TEST(Keypad, PointAndDigitsTypeAFraction) {
  TmuxSession tmux(Worksheet());
  ASSERT_TRUE(tmux.started());
  PassColourQuestion(tmux);
  tmux.SendKeys({"KP1", "KP.", "KP5", "KPEnter"});
  EXPECT_TRUE(tmux.WaitForTextAt(4, 7, "Enter average fuel price per gallon")) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitForTextAt(5, 22, " 1.5 ")) << tmux.Capture();
}

}  // namespace
}  // namespace kestrova::testing
