// What the environment can do to a run: standard descriptors closed at
// start, a full disk and a file-size limit, any signal that ends the process,
// a kill in the middle of a redirected run, output to a file while the
// keyboard is the terminal, a terminal that takes no control sequences, and
// the Linux console's own cursor shapes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/demo.h"
#include "tests/support/scratch_dir.h"

namespace kestrova::testing {
namespace {

using std::chrono::milliseconds;

const std::string kGoldenAnswers = std::string(KESTROVA_GOLDEN_DIR) + "/two_analyses.answers";
const std::string kGoldenTranscript = std::string(KESTROVA_GOLDEN_DIR) + "/two_analyses.transcript";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// kestrova started by `sh -c script`, where the script names it "$0"; the
// shell's own standard streams are the terminal.
LaunchOptions ThroughShell(const std::string& script) {
  LaunchOptions options;
  options.path = "/bin/sh";
  options.args = {"-c", script, KESTROVA_PROGRAM_PATH};
  return options;
}

// Crashing signals would leave core files behind; children inherit this.
class NoCoreFiles {
 public:
  NoCoreFiles() {
    ::getrlimit(RLIMIT_CORE, &found_);
    const rlimit none{0, found_.rlim_max};
    ::setrlimit(RLIMIT_CORE, &none);
  }
  ~NoCoreFiles() { ::setrlimit(RLIMIT_CORE, &found_); }
  NoCoreFiles(const NoCoreFiles&) = delete;
  NoCoreFiles& operator=(const NoCoreFiles&) = delete;

 private:
  rlimit found_{};
};

const std::regex kInputPastEnd("[^]*\r\nInput past end of file in module KESTROVA at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");

// What the golden answers' refusals say on standard error: "12abc" on line
// 34, and the loaded and empty miles of lines 50 and 51.
const std::string kGoldenRefusals =
    "kestrova: line 34: \"12abc\" is not a number (Redo from start): Enter any additional fuel tax (per mile):\n"
    "kestrova: lines 50 and 51: \"2000\" and \"600\": Loaded and empty miles do not equal miles per week\n";

// The same as a terminal shows it, each line end with the tty's CR before it.
std::string OnTheTerminal(std::string lines) {
  for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 2) lines.insert(at, 1, '\r');
  return lines;
}

// A closed standard input is an input already at its end; a closed standard
// output discards. Neither may hang or write where it should not: the
// terminal gets only what is said on standard error.
TEST(Environment, ClosedStandardDescriptors) {
  const ScratchDir scratch;
  const std::string out = scratch.Path("closed.txt");
  struct Case {
    std::string script;
    int status;
    bool reportInFile;
    std::string terminal;  // a pattern
  };
  const Case cases[] = {
      {"exec \"$0\" <&- > " + out, 62, true,
       "kestrova: line 1: Input past end of file in module KESTROVA at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"},
      {"exec \"$0\" <&- >&- 2>&-", 62, false, ""},
      {"exec \"$0\" < " + kGoldenAnswers + " >&-", 0, false,
       std::regex_replace(OnTheTerminal(kGoldenRefusals), std::regex(R"([()?])"), R"(\$&)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::remove(out.c_str());
    VtermTerminal term(ThroughShell(c.script));
    const auto status = term.WaitForExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->IsExit(c.status)) << *status;
    if (c.reportInFile) {
      EXPECT_TRUE(std::regex_match(ReadFile(out), kInputPastEnd)) << ReadFile(out);
    }
    EXPECT_TRUE(std::regex_match(term.Received(), std::regex(c.terminal))) << term.Received();
  }
}

// A failed write is reported and ends the run with its own status, whatever
// the cause; a file-size limit whose signal is not ignored ends the run by
// that signal, with the file holding all that fitted.
TEST(Environment, FailedWritesOfTheTranscript) {
  const ScratchDir scratch;
  const std::string out = scratch.Path("limited.txt");
  const std::string err = scratch.Path("errors.txt");
  const std::string redirect = " < " + kGoldenAnswers + " 2> " + err;
  struct Case {
    std::string script;
    int exitStatus;  // or -1
    int signal;
    std::string message;
  };
  const Case cases[] = {
      // The output is written at the end, after the refusals were said.
      {"exec \"$0\" > /dev/full" + redirect, 74, 0,
       kGoldenRefusals + "kestrova: cannot write the output: No space left on device\n"},
      {"trap '' XFSZ; ulimit -f 1; exec \"$0\" > " + out + redirect, 74, 0,
       kGoldenRefusals + "kestrova: cannot write the output: File too large\n"},
      {"ulimit -f 1; exec \"$0\" > " + out + redirect, -1, SIGXFSZ, kGoldenRefusals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::remove(out.c_str());
    VtermTerminal term(ThroughShell(c.script));
    const auto status = term.WaitForExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << "still running";
    if (c.exitStatus >= 0) {
      EXPECT_TRUE(status->IsExit(c.exitStatus)) << *status;
    } else {
      EXPECT_TRUE(status->IsSignal(c.signal)) << *status;
    }
    EXPECT_EQ(ReadFile(err), c.message);
    if (c.script.find("ulimit") != std::string::npos) {
      // ulimit -f counts blocks of 512 bytes.
      EXPECT_EQ(ReadFile(out), ReadFile(kGoldenTranscript).substr(0, 512));
    }
  }
}

// A failed read of the answers is no end of them: it is reported and ends
// the run with the status of a failed write, the screen given back when it
// was shown.
TEST(Environment, AFailedReadOfTheAnswersIsReported) {
  const ScratchDir scratch;
  const std::string err = scratch.Path("read_errors.txt");
  for (const std::string output : {"", " > /dev/null"}) {
    const std::string script = "exec \"$0\" < /" + output + " 2> " + err;
    SCOPED_TRACE(script);
    VtermTerminal term(ThroughShell(script));
    const auto status = term.WaitForExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->IsExit(74)) << *status;
    EXPECT_EQ(ReadFile(err), "kestrova: cannot read the input: Is a directory\n");
    if (output.empty()) {
      EXPECT_TRUE(term.CursorVisible()) << term.ScreenText();
    }
  }
}

// With the keyboard on the terminal and the screen shown there, a failed write
// still gives the terminal back before the report.
TEST(Environment, AFailedWriteGivesTheTerminalBack) {
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  options.output = Stream::kFile;
  options.outputFile = "/dev/full";
  VtermTerminal term(options);
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(74)) << *status;
  ExpectTerminalRestored(term);
  EXPECT_TRUE(term.WaitForText("kestrova: cannot write the output: No space left on device")) << term.ScreenText();
}

// A reader that goes away ends the run as a broken pipe always has.
TEST(Environment, ABrokenPipeEndsBySigpipe) {
  const ScratchDir scratch;
  const std::string err = scratch.Path("pipe_errors.txt");
  const std::string status = scratch.Path("pipe_status.txt");
  VtermTerminal term(
      ThroughShell("(yes x | \"$0\" 2> " + err + "; echo $? > " + status + ") | head -c 100 > /dev/null"));
  ASSERT_TRUE(term.WaitForExit().has_value());
  EXPECT_EQ(ReadFile(status), std::to_string(128 + SIGPIPE) + "\n");
  // Nothing but the refusals of the answers "x", one a line.
  std::istringstream said(ReadFile(err));
  int line = 0;
  for (std::string text; std::getline(said, text);) {
    ASSERT_EQ(text, "kestrova: line " + std::to_string(++line) +
                        ": \"x\" is neither C nor M: Color or Monochrome? (C/M Then press enter)");
  }
}

// Signals whose default action ends the process, from a timeout, a CPU or
// file-size limit, a crash or another program: the terminal is given back
// and the program still dies of that signal.
TEST(Environment, EveryEndingSignalGivesTheTerminalBack) {
  const NoCoreFiles noCores;
  for (const int signo : {SIGABRT, SIGALRM, SIGUSR1, SIGSEGV, SIGXFSZ, SIGXCPU, SIGTRAP}) {
    SCOPED_TRACE(::strsignal(signo));
    VtermTerminal term(Demo("answer"));
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 15}))) << term.ScreenText();
    EXPECT_FALSE(SameModes(term.TtyModes(), term.InitialModes())) << "raw mode while running";
    term.Signal(signo);
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->IsSignal(signo)) << *status;
    ExpectTerminalRestored(term);
  }
}

// Neither ended nor stopped by a signal its parent left ignored: the key
// still ends the wait.
TEST(Environment, ASignalLeftIgnoredStaysIgnored) {
  // A job of a shell with job control: a stop would stop it (the process
  // group of a child of the session's leader alone is orphaned, and the
  // kernel drops stops sent to it).
  for (const int signo : {SIGUSR1, SIGTSTP}) {
    SCOPED_TRACE(::strsignal(signo));
    LaunchOptions options;
    options.path = "/bin/sh";
    const std::string name = signo == SIGUSR1 ? "USR1" : "TSTP";
    options.args = {"-c", "set -m; trap '' " + name + "; \"$0\" poll", KESTROVA_DEMO_PATH};
    VtermTerminal term(options);
    ASSERT_TRUE(term.WaitForText(1, "Waiting for a key")) << term.ScreenText();
    term.SignalForeground(signo);
    EXPECT_FALSE(term.WaitForExit(milliseconds(300)).has_value()) << "ended by an ignored signal";
    term.SendKeys("x");
    const auto status = term.WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status.has_value()) << "stopped or ended by an ignored signal";
    EXPECT_TRUE(status->IsExit(0)) << *status;
  }
}

// An input that never pauses keeps the program busy: a kill still finds what
// it has written so far in the file.
TEST(Environment, KillDuringARedirectedRunKeepsTheTranscriptSoFar) {
  const ScratchDir scratch;
  const std::string out = scratch.Path("killed.txt");
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  options.input = Stream::kFile;
  options.inputFile = "/dev/zero";
  options.output = Stream::kFile;
  options.outputFile = out;
  VtermTerminal term(options);
  // A megabyte of zeros read: the prompt is long written by then.
  const std::string io = "/proc/" + std::to_string(term.pid()) + "/io";
  ASSERT_TRUE(term.WaitFor([&io](const VtermTerminal&) {
    std::ifstream in(io);
    std::string name;
    long long count = 0;
    return static_cast<bool>(in >> name >> count) && name == "rchar:" && count > (1 << 20);
  }));
  term.Signal(SIGTERM);
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsSignal(SIGTERM)) << *status;
  // Zero bytes type nothing: the transcript so far is the first prompt.
  EXPECT_EQ(ReadFile(out), "Color or Monochrome? (C/M Then press enter)");
}

// `kestrova > file` on a terminal: the terminal shows the screen as the user
// types (colours, cursor, each answer), and the file gets the transcript
// exactly as from a file of answers.
TEST(Environment, OutputToAFileShowsTheScreenOnTheTerminal) {
  const ScratchDir scratch;
  const std::string out = scratch.Path("typed.txt");
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  options.output = Stream::kFile;
  options.outputFile = out;
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return !t.Received().empty() && t.CursorVisible(); }))
      << term.ScreenText();
  const Position colourAnswer = term.Cursor();
  term.SendKeys("c");
  ASSERT_TRUE(term.WaitFor([&](const VtermTerminal& t) {
    return t.Cell(colourAnswer.row, colourAnswer.column).glyph == U'c';
  })) << term.ScreenText();
  term.SendKeys("\r");
  // Yellow on brown: the cleared screen takes the background.
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return Shows(t.Cell(25, 80).bg, kBrown256) && t.CursorVisible(); }))
      << term.ScreenText();
  const Position firstFigure = term.Cursor();
  term.SendKeys("2000");
  ASSERT_TRUE(term.WaitFor([&](const VtermTerminal& t) {
    return t.Row(firstFigure.row).substr(static_cast<std::size_t>(firstFigure.column - 1), 4) == "2000";
  })) << term.ScreenText();
  EXPECT_TRUE(IsYellowOnBrown(term.Cell(firstFigure.row, firstFigure.column)));

  std::string answers = ReadFile(kGoldenAnswers).substr(2);  // "c\n" is typed already
  for (char& c : answers) {
    if (c == '\n') c = '\r';  // a terminal's Enter
  }
  term.SendKeys(answers.substr(4));  // and "2000"
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  ExpectTerminalRestored(term);
  EXPECT_EQ(ReadFile(out), ReadFile(kGoldenTranscript));
}

// TERM=dumb: one line on standard error, no control sequence, no mode
// changed, its own status. Without the terminal in the run, TERM does not
// matter.
TEST(Environment, ATerminalThatTakesNoControlSequences) {
  const ScratchDir scratch;
  const std::string out = scratch.Path("dumb.txt");
  struct Case {
    Stream input;
    Stream output;
    int status;
  };
  const Case cases[] = {
      {Stream::kTerminal, Stream::kTerminal, 69},
      {Stream::kFile, Stream::kTerminal, 69},
      {Stream::kTerminal, Stream::kFile, 69},
      {Stream::kFile, Stream::kFile, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "input " << static_cast<int>(c.input) << ", output "
                                      << static_cast<int>(c.output));
    LaunchOptions options;
    options.path = KESTROVA_PROGRAM_PATH;
    options.SetEnv("TERM", "dumb");
    options.input = c.input;
    options.inputFile = kGoldenAnswers;
    options.output = c.output;
    options.outputFile = out;
    VtermTerminal term(options);
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->IsExit(c.status)) << *status;
    EXPECT_EQ(term.Received().find('\x1b'), std::string::npos) << ReceivedTail(term);
    EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
    if (c.status == 69) {
      const std::string& said = term.Received();
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_NE(said.find("kestrova < answers.txt > transcript.txt"), std::string::npos) << said;
    } else {
      EXPECT_EQ(ReadFile(out), ReadFile(kGoldenTranscript));
    }
  }
}

// The Linux console ignores DECSCUSR (ESC [ N SP q) and takes its cursor
// size as ESC [ ? N c: 2 an underline, for overwrite mode, 4 the lower half,
// for insert mode, 0 its own default, which the end puts back.
TEST(Environment, TheLinuxConsoleGetsItsOwnCursorShapes) {
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  options.SetEnv("TERM", "linux");
  VtermTerminal term(options);
  const auto received = [](std::string_view bytes) {
    return [bytes](const VtermTerminal& t) { return t.Received().find(bytes) != std::string::npos; };
  };
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 64}))) << term.ScreenText();
  EXPECT_TRUE(term.WaitFor(received("\x1b[?2c"))) << ReceivedTail(term);
  term.SendKeys(keys::kIns);
  EXPECT_TRUE(term.WaitFor(received("\x1b[?4c"))) << ReceivedTail(term);
  term.SendKeys(std::string(1, keys::Ctrl('C')));
  ASSERT_TRUE(term.WaitForText(13, "Hit any key to return to system")) << term.ScreenText();
  const auto status = PressUntilExit(term);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(130)) << *status;
  ExpectTerminalRestored(term);

  const std::string& bytes = term.Received();
  EXPECT_FALSE(std::regex_search(bytes, std::regex("\x1b\\[[0-9]* q"))) << "DECSCUSR sent";
  std::string lastShape;
  const std::regex shape("\x1b\\[\\?[0-9]+c");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), shape); it != std::sregex_iterator(); ++it) {
    lastShape = it->str();
  }
  EXPECT_EQ(lastShape, "\x1b[?0c") << ReceivedTail(term);
}

}  // namespace
}  // namespace kestrova::testing
