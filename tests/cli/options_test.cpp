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
    for (const char* part : {"--version", "kestrova < answers.txt > transcript.txt", "--csv",
                             "kestrova --csv < answers.txt > results.csv", "man kestrova"}) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part << " missing from\n" << run.out;
    }
    EXPECT_EQ(run.out.back(), '\n');
  }
}

// Each complaint in the program's own words, the same in every locale, then
// the hint; the first option that is wrong decides.
TEST(Options, AnythingElseIsRefusedWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string complaint;
  };
  const Case cases[] = {
      {{"--colour"}, "unknown option '--colour'"},
      {{"--colour=yes"}, "unknown option '--colour=yes'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-xh"}, "unknown option '-x'"},  // the first of a group
      {{"--bogus", "-V"}, "unknown option '--bogus'"},
      {{"answers.txt"}, "unexpected argument 'answers.txt'"},
      {{""}, "unexpected argument ''"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "foo"}, "unexpected argument 'foo'"},
      {{"--", "--help"}, "unexpected argument '--help'"},  // after "--" nothing is an option
      {{"--help=all"}, "option '--help' takes no value"},
      {{"--vers=1"}, "option '--version' takes no value"},
      {{"--=x"}, "ambiguous option '--=x'"},  // an empty name begins them all
      {{"--csv=yes"}, "option '--csv' takes no value"},
      {{"--csv", "--bogus"}, "unknown option '--bogus'"},  // a mode decides nothing
      {{"--csv", "results.csv"}, "unexpected argument 'results.csv'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.complaint);
    const RedirectedRun run = RunRedirected(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kestrova: " + c.complaint + "\n" + kUnknownHint);
  }
}

// Short options group, long ones shorten where that is unambiguous, and
// the options are read before the other arguments, as getopt_long reads
// them: the first option read decides.
TEST(Options, TheUsualConventions) {
  const std::string version = "kestrova " KESTROVA_VERSION "\n";
  struct Case {
    std::vector<std::string> args;
    bool help;  // else the version
  };
  const Case cases[] = {
      {{"-hV"}, true},           {{"-Vh"}, false},         {{"--he"}, true},   {{"--v"}, false},
      {{"foo", "--help"}, true}, {{"--help", "extra"}, true}, {{"-V", "--bogus"}, false},
      // --csv is a mode, and an action anywhere wins over it.
      {{"--csv", "--help"}, true}, {{"--help", "--csv"}, true}, {{"--cs", "-V"}, false}, {{"--csv", "-Vh"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RedirectedRun run = RunRedirected(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    if (c.help) {
      EXPECT_EQ(run.out.rfind("Usage: kestrova", 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.out, version);
    }
  }
}

// "--" ends the options: with nothing after it the worksheet runs (here on
// an empty input, which ends it at the first question).
TEST(Options, DoubleDashAloneRunsTheWorksheet) {
  const RedirectedRun run = RunRedirected({"--"});
  EXPECT_EQ(run.out.rfind("Color or Monochrome? (C/M Then press enter)", 0), 0u) << run.out;
  const RedirectedRun withoutIt = RunRedirected({});
  EXPECT_EQ(run.out, withoutIt.out);
  EXPECT_EQ(run.err, withoutIt.err);
  EXPECT_EQ(run.status, withoutIt.status);
}

// "--csv --" ends the options too, and runs the worksheet with the table on
// standard output (here on an empty input: the header row alone).
TEST(Options, CsvAndDoubleDashRunTheWorksheetWithTheTable) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--csv", "--"}, {"--cs"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RedirectedRun run = RunRedirected(args);
    EXPECT_EQ(run.out.rfind("Analysis,Miles per week,", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("\r\n"), run.out.size() - 2) << "one row: " << run.out;
    EXPECT_EQ(run.status, 62);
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
      {"--help", 0, "Usage: kestrova [--csv] [--help | --version]"},
      {"--version", 0, "kestrova " KESTROVA_VERSION},
      {"--colour", 2, "kestrova: unknown option '--colour'"},
      // The table's answers come from a file or a pipe, never from the keyboard.
      {"--csv", 2, "kestrova: option '--csv' reads its answers from a file or a pipe"},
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
