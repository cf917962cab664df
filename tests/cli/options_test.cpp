// The command-line options as a script and a person at a terminal meet them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/redirected_run.h"
#include "tests/harness/vterm_terminal.h"

namespace kestrova::testing {
namespace {

const std::string kUnknownHint = "Try 'kestrova --help'.\n";

TEST(Options, VersionIsTheProjectVersion) {
  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    const RedirectedRun run = RunRedirected({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "kestrova " KESTROVA_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(Options, HelpShowsHowToRunItAndWhereTheManualIs) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const RedirectedRun run = RunRedirected({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Usage: kestrova", 0), 0u) << run.out;
    for (const char* part : {"--version", "kestrova < answers.txt > transcript.txt", "man kestrova"}) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part << " missing from\n" << run.out;
    }
    EXPECT_EQ(run.out.back(), '\n');
  }
}

TEST(Options, AnythingElseIsRefusedWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the argument the complaint names
  };
  const Case cases[] = {
      {{"--colour"}, "--colour"},
      {{"-x"}, "-x"},
      {{"answers.txt"}, "answers.txt"},
      {{"--help=all"}, "--help=all"},
      {{"--"}, "--"},
      {{""}, ""},
      {{"--help", "extra"}, "extra"},  // a known option does not excuse the rest
      {{"-hV"}, "-hV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const RedirectedRun run = RunRedirected(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kestrova: unknown option '" + c.named + "'\n" + kUnknownHint);
  }
}

TEST(Options, TheFirstOfTwoKnownOptionsDecides) {
  EXPECT_EQ(RunRedirected({"-V", "--help"}).out, "kestrova " KESTROVA_VERSION "\n");
  EXPECT_EQ(RunRedirected({"--help", "-V"}).out.rfind("Usage: kestrova", 0), 0u);
}

TEST(Options, AFailedWriteIsReportedWithStatus74) {
  const RedirectedRun run = RunRedirected({"--version"}, "", "/dev/full");
  EXPECT_EQ(run.status, 74);
  EXPECT_EQ(run.err, "kestrova: cannot write the output: No space left on device\n");
}

// On a terminal an option prints its text and nothing else: no control
// sequence, the modes as they were, and the text where a shell would put it.
TEST(Options, OnATerminalTheyLeaveTheTerminalAlone) {
  struct Case {
    const char* option;
    int status;
    const char* firstRow;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: kestrova [--help | --version]"},
      {"--version", 0, "kestrova " KESTROVA_VERSION},
      {"--colour", 2, "kestrova: unknown option '--colour'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    LaunchOptions launch;
    launch.path = KESTROVA_PROGRAM_PATH;
    launch.args = {c.option};
    VtermTerminal term(launch);
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->IsExit(c.status)) << *status;
    EXPECT_EQ(term.Received().find('\x1b'), std::string::npos) << term.Received();
    EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
    EXPECT_EQ(term.TrimmedRow(1), c.firstRow) << term.ScreenText();
  }
}

}  // namespace
}  // namespace kestrova::testing
