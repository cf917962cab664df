// Keys as tmux delivers them to the real program: the numeric keypad, a
// cursor key whose bytes arrive apart, a paste, and a paste whose end never
// comes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/tmux/tmux_session.h"
#include "tests/tmux/worksheet_steps.h"

namespace kestrova::testing {
namespace {

using namespace std::chrono_literals;

TEST(Keypad, DigitsAndEnterGiveAnAnswer) {
  TmuxSession tmux(Worksheet());
  ASSERT_TRUE(tmux.started());
  PassColourQuestion(tmux);
  tmux.SendKeys({"KP2", "KP0", "KP0", "KP0"});
  ASSERT_TRUE(tmux.WaitForTextAt(4, kAnswerColumn, "2000")) << tmux.Capture();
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

// Shift with a cursor key moves as the plain key does.
TEST(KeysInTmux, ShiftWithCursorKeysMoves) {
  TmuxSession tmux(Worksheet());
  ASSERT_TRUE(tmux.started());
  PassColourQuestion(tmux);
  tmux.SendText("12");
  ASSERT_TRUE(tmux.WaitForTextAt(4, kAnswerColumn, "12")) << tmux.Capture();
  tmux.SendKeys({"S-Left", "3", "S-Home", "9", "S-End", "4"});
  EXPECT_TRUE(tmux.WaitForTextAt(4, kAnswerColumn, "934 ")) << tmux.Capture();
}

// The harness reads the ending the shell would see.
TEST(TmuxHarness, ReportsTheExitStatusAndTheSignal) {
  struct Case {
    std::vector<std::string> command;
    int status;
  };
  for (const Case& c : {Case{{"sh", "-c", "exit 3"}, 3}, Case{{"sh", "-c", "kill -TERM $$"}, 128 + 15}}) {
    TmuxSession::Options options;
    options.command = c.command;
    TmuxSession tmux(options);
    ASSERT_TRUE(tmux.started());
    EXPECT_EQ(tmux.WaitForExit(), c.status) << c.command.back();
  }
}

// A Left arrow whose bytes arrive 80 ms apart, with ESCDELAY=300: the cursor
// goes back over the 2 and the 3 types over it. Taken as a lone Esc it would
// erase the answer and type "[D3".
TEST(KeysInTmux, EscdelayWaitsForTheRestOfASlowSequence) {
  TmuxSession::Options options = Worksheet();
  options.environment.emplace_back("ESCDELAY", "300");
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.started());
  PassColourQuestion(tmux);
  tmux.SendText("12");
  ASSERT_TRUE(tmux.WaitForTextAt(4, kAnswerColumn, "12")) << tmux.Capture();
  tmux.SendBytes("\x1b");
  std::this_thread::sleep_for(80ms);
  tmux.SendBytes("[D");
  tmux.SendText("3");
  EXPECT_TRUE(tmux.WaitForTextAt(4, kAnswerColumn, "13 ")) << tmux.Capture();
}

// A paste start whose end never comes: once input pauses the paste is over,
// and Backspace works again.
TEST(KeysInTmux, APasteWithoutItsEndEndsWhenInputPauses) {
  TmuxSession tmux(Worksheet());
  ASSERT_TRUE(tmux.started());
  PassColourQuestion(tmux);
  tmux.SendBytes("\x1b[200~12");
  ASSERT_TRUE(tmux.WaitForTextAt(4, kAnswerColumn, "12")) << tmux.Capture();
  std::this_thread::sleep_for(150ms);
  tmux.SendKeys({"BSpace"});
  tmux.SendText("3");
  EXPECT_TRUE(tmux.WaitForTextAt(4, kAnswerColumn, "13 ")) << tmux.Capture();
}

// A block pasted while the program runs: tmux frames it because the program
// asks for bracketed paste, so the Left arrow's bytes inside it type nothing;
// unframed they would move the cursor back over the 2 and the 3 would
// replace it. After the program tmux pastes plain text again.
TEST(KeysInTmux, APasteIsFramedSoNothingInsideItActsAsAKey) {
  TmuxSession tmux(Worksheet());
  ASSERT_TRUE(tmux.started());
  PassColourQuestion(tmux);
  tmux.Tmux({"set-buffer", "12\x1b[D3"});
  tmux.Tmux({"paste-buffer", "-p"});
  EXPECT_TRUE(tmux.WaitForTextAt(4, kAnswerColumn, "123 ")) << tmux.Capture();
}

}  // namespace
}  // namespace kestrova::testing
