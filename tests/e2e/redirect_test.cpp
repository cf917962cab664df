// Standard input or output redirected to a pipe or a file while the other
// stays on the terminal, and both redirected.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/e2e/demo.h"
#include "tests/support/scratch_dir.h"

namespace kestrova::testing {
namespace {

const std::regex kLocation("[0-9A-F]{4}:[0-9A-F]{4}");

TEST(Redirect, AnswersFromAPipeShowOnTheTerminal) {
  LaunchOptions options = Demo("answer");
  options.input = Stream::kPipe;
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitForText(4, "Answer?")) << term.ScreenText();
  term.WriteInput("hello\r");
  ASSERT_TRUE(term.WaitForRow(5, "Answer [hello]")) << term.ScreenText();
  EXPECT_EQ(term.TrimmedRow(4), "      Answer? hello");
  term.CloseInput();  // the any-key wait reads the end of the input: a normal end
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  ExpectTerminalRestored(term);
}

// While the program waits for answers from a pipe, the terminal's window
// still gets its screen redrawn when it changes size.
TEST(Redirect, AResizeWhileWaitingForAPipeRedrawsTheScreen) {
  LaunchOptions options = Demo("answer");
  options.input = Stream::kPipe;
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitForText(4, "Answer?")) << term.ScreenText();
  term.Resize(20, 60);
  ASSERT_TRUE(term.WaitForText("This window is too small.")) << term.ScreenText();
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitForText(4, "Answer?")) << term.ScreenText();
  term.CloseInput();
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  ExpectTerminalRestored(term);
}

// A batch run whose input never ends can be stopped from the keyboard: the
// interrupt ends it as the other ending signals do, with the terminal given
// back and the output written, unless the parent left it ignored.
TEST(Redirect, AnInterruptEndsARedirectedRun) {
  for (const Stream output : {Stream::kTerminal, Stream::kPipe}) {
    SCOPED_TRACE(output == Stream::kTerminal ? "output on the terminal" : "output into a pipe");
    LaunchOptions options;
    options.path = KESTROVA_PROGRAM_PATH;
    options.input = Stream::kPipe;
    options.output = output;
    VtermTerminal term(options);
    term.WriteInput("c\n2000\n");  // and the input stays open
    ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) {
      return t.Output().find("Enter average fuel price") != std::string::npos ||
             t.ScreenText().find("Enter average fuel price") != std::string::npos;
    })) << term.ScreenText();
    term.Signal(SIGINT);
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->IsSignal(SIGINT)) << *status;
    if (output == Stream::kTerminal) {
      ExpectTerminalRestored(term);
    } else {
      EXPECT_NE(term.Output().find("Enter miles per week:2000\r\n 2000 \r\n"), std::string::npos) << term.Output();
      EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
    }
  }
}

TEST(Redirect, AnInterruptTheParentIgnoresStaysIgnored) {
  LaunchOptions options;
  options.path = "/bin/sh";
  options.args = {"-c", "trap '' INT; exec \"$0\"", KESTROVA_PROGRAM_PATH};
  options.input = Stream::kPipe;
  VtermTerminal term(options);
  term.WriteInput("c\n");
  ASSERT_TRUE(term.WaitForText("Enter miles per week")) << term.ScreenText();
  term.Signal(SIGINT);
  term.WriteInput("2000\n");
  EXPECT_TRUE(term.WaitForText("Enter average fuel price")) << term.ScreenText();
  term.CloseInput();
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(status->IsExit(62)) << *status;  // the input ended amid the answers
}

TEST(Redirect, BothRedirectedLeaveTheTerminalAlone) {
  LaunchOptions options = Demo("answer");
  options.input = Stream::kPipe;
  options.output = Stream::kPipe;
  VtermTerminal term(options);
  term.WriteInput("hello\r");
  term.CloseInput();
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  EXPECT_EQ(term.Output(), "Answer? hello\r\nAnswer [hello]\r\n");
  EXPECT_EQ(term.Received(), "");
  EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
}

TEST(Redirect, TypedAnswersGoToRedirectedOutput) {
  LaunchOptions options = Demo("answer");
  options.output = Stream::kPipe;
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Output() == "Answer? "; }));
  term.SendKeys("hi\r");
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Output().find("Answer [hi]") != std::string::npos; }))
      << term.Output();
  EXPECT_EQ(term.Output(), "Answer? hi\r\nAnswer [hi]\r\n");
  term.SendKeys("x");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
  // The terminal shows the screen: the typed answer where the cursor stood,
  // the prompt only in the output.
  EXPECT_EQ(term.TrimmedRow(4), "      hi") << term.ScreenText();
  EXPECT_EQ(LastDrawnRow(term), 4) << term.ScreenText();
}

TEST(Redirect, FatalReportGoesToRedirectedOutputWithoutAPause) {
  LaunchOptions options = Demo("fatal");
  options.output = Stream::kPipe;
  VtermTerminal term(options);
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(6)) << *status;
  const std::string prefix = "Working out the results\r\n\r\nOverflow in module DOMATH   at address ";
  ASSERT_EQ(term.Output().substr(0, prefix.size()), prefix);
  const std::string rest = term.Output().substr(prefix.size());
  EXPECT_TRUE(std::regex_match(rest, std::regex("[0-9A-F]{4}:[0-9A-F]{4}\r\n"))) << rest;
  ExpectTerminalRestored(term);
}

TEST(Redirect, InputEndingInsideALineIsReported) {
  const ScratchDir scratch;
  const std::string inputFile = scratch.Path("partial_answer.txt");
  std::ofstream(inputFile) << "hel";
  LaunchOptions options = Demo("answer");
  options.input = Stream::kFile;
  options.inputFile = inputFile;
  VtermTerminal term(options);
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(62)) << *status;
  EXPECT_EQ(term.TrimmedRow(4), "      Answer? hel");
  const std::string report = term.TrimmedRow(5);
  EXPECT_EQ(report.rfind("Input past end of file in module ", 0), 0u) << report;
  EXPECT_TRUE(std::regex_search(report, kLocation)) << report;
  EXPECT_EQ(term.Row(7).find("Hit any key"), std::string::npos);
  ExpectTerminalRestored(term);
}

}  // namespace
}  // namespace kestrova::testing
