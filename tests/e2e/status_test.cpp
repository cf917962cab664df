// The exit status of every kind of ending, as the numbers a shell script
// sees in $?: the program run for real, each ending brought about as a user
// or a script would.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/demo.h"
#include "tests/support/worksheet_scenarios.h"

namespace kestrova::testing {
namespace {

// What a shell reports: the exit code, or 128 and the signal's number.
int ShellStatus(const ExitStatus& status) { return status.exited ? status.code : 128 + status.signal; }

std::string Lines(const std::vector<std::string>& answers) {
  std::string text;
  for (const std::string& answer : answers) text += answer + "\n";
  return text;
}

// A file of answers on standard input, the output into a pipe.
std::optional<ExitStatus> FromAFile(const std::string& answers) {
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  options.input = Stream::kPipe;
  options.output = Stream::kPipe;
  VtermTerminal term(options);
  term.WriteInput(answers);
  term.CloseInput();
  return term.WaitForExit();
}

// Started on the terminal with `change` made to the launch.
std::optional<ExitStatus> Started(const std::function<void(LaunchOptions&)>& change) {
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  change(options);
  VtermTerminal term(options);
  term.CloseInput();
  return term.WaitForExit();
}

// On the terminal, at the colour question: `act` ends the program.
std::optional<ExitStatus> AtTheColourQuestion(const std::function<void(VtermTerminal&)>& act,
                                              bool controllingTerminal = true) {
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  options.controllingTerminal = controllingTerminal;
  VtermTerminal term(options);
  if (!term.WaitFor(EditorWaitsAt({12, 64}))) {
    ADD_FAILURE() << "no colour question\n" << term.ScreenText();
    return std::nullopt;
  }
  act(term);
  return term.WaitForExit();
}

// The worked example with some answers changed (question number from 1).
std::vector<std::string> Changed(const std::vector<std::pair<std::size_t, std::string>>& changes) {
  std::vector<std::string> answers = kWorkedExample;
  for (const auto& [question, answer] : changes) answers[question - 1] = answer;
  return answers;
}

TEST(ExitStatus, EveryEndingHasItsDocumentedNumber) {
  struct Case {
    const char* ending;
    int status;
    std::function<std::optional<ExitStatus>()> run;
  };
  const Case cases[] = {
      {"N to the last question", 0, [] { return FromAFile("c\n" + Lines(kWorkedExample) + "\nn\n"); }},
      {"input ended at a press any key", 0, [] { return FromAFile("c\n" + Lines(kWorkedExample)); }},
      {"overflow in the yearly results", 6,
       [] { return FromAFile("c\n" + Lines(Changed({{1, "1E+37"}, {19, "1E+37"}, {20, "0"}}))); }},
      {"input ended amid an answer", 62, [] { return FromAFile("c\n2000\n1.2"); }},
      {"an unknown option", 2, [] { return Started([](LaunchOptions& o) { o.args = {"--colour"}; }); }},
      {"TERM=dumb on the terminal", 69, [] { return Started([](LaunchOptions& o) { o.SetEnv("TERM", "dumb"); }); }},
      {"the output cannot be written", 74,
       [] {
         return Started([](LaunchOptions& o) {
           o.input = Stream::kFile;
           o.inputFile = "/dev/null";
           o.output = Stream::kFile;
           o.outputFile = "/dev/full";
         });
       }},
      {"the input cannot be read", 74,
       [] {
         return Started([](LaunchOptions& o) {
           o.input = Stream::kFile;
           o.inputFile = "/";
         });
       }},
      {"Ctrl-C", 130,
       [] {
         return AtTheColourQuestion([](VtermTerminal& term) {
           term.SendKeys(std::string(1, keys::Ctrl('C')));
           (void)PressUntilExit(term);
         });
       }},
      {"the terminal went away", 129,
       [] { return AtTheColourQuestion([](VtermTerminal& term) { term.Hangup(); }, false); }},
      {"SIGHUP", 128 + 1, [] { return AtTheColourQuestion([](VtermTerminal& term) { term.Signal(SIGHUP); }); }},
      {"SIGQUIT", 128 + 3, [] { return AtTheColourQuestion([](VtermTerminal& term) { term.Signal(SIGQUIT); }); }},
      {"SIGTERM", 128 + 15, [] { return AtTheColourQuestion([](VtermTerminal& term) { term.Signal(SIGTERM); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    const std::optional<ExitStatus> status = c.run();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(ShellStatus(*status), c.status) << *status;
  }
}

}  // namespace
}  // namespace kestrova::testing
