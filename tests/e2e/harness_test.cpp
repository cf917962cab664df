// The pseudo-terminal harness itself, checked with small shell scripts, so
// that a failing end-to-end test points at the program and not at the harness.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "tests/harness/vterm_terminal.h"
#include "tests/support/scratch_dir.h"

namespace kestrova::testing {
namespace {

// Runs the script as the argument of sh -c and leaves the other launch options at their defaults,
// so a test that needs redirection changes the returned options before it builds the terminal.
LaunchOptions Shell(const std::string& script) {
  LaunchOptions options;
  options.path = "/bin/sh";
  options.args = {"-c", script};
  return options;
}

TEST(VtermHarness, DrawsTextColoursAndGlyphsIntoCells) {
  // The raw string keeps the backslashes for printf to decode: the octal bytes are the UTF-8 form
  // of U+2554, and the last sequence moves the cursor to row 5, column 10.
  VtermTerminal term(Shell(R"(printf '\033[93;43mHi\033[0m there \342\225\224\033[5;10H')"));
  ASSERT_TRUE(term.WaitForExit());
  // Row returns UTF-8, so substr counts bytes and not cells: 9 for "Hi there ", 3 for the glyph
  // and 2 blanks make 14.
  EXPECT_EQ(term.Row(1).substr(0, 14), "Hi there \xE2\x95\x94  ");
  EXPECT_EQ(term.Row(1).size(), 80u + 2u);  // 79 one-byte cells and one three-byte glyph

  const CellView coloured = term.Cell(1, 1);
  EXPECT_EQ(coloured.glyph, U'H');
  // Codes 90 to 97 select the bright colours 8 to 15, so 93 gives 11, while 43 gives plain
  // background 3.
  EXPECT_EQ(coloured.fg.index, 11);
  EXPECT_EQ(coloured.bg.index, 3);
  EXPECT_FALSE(coloured.fg.isDefault);

  const CellView plain = term.Cell(1, 4);
  EXPECT_EQ(plain.glyph, U't');
  EXPECT_TRUE(plain.fg.isDefault);
  EXPECT_TRUE(plain.bg.isDefault);
  EXPECT_EQ(term.Cell(1, 10).glyph, U'\u2554');
  EXPECT_EQ(term.Cursor(), (Position{5, 10}));
  EXPECT_NE(term.Received().find("\033[93;43m"), std::string::npos);
}

TEST(VtermHarness, ReportsCursorStateBellAndPen) {
  // Nothing is printed after the last sequence, so its attributes show only in the pen and in no
  // cell.
  VtermTerminal term(Shell(R"(printf '\033[?25l\033[4 q\a\a\033[1;5;34m')"));
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_FALSE(term.CursorVisible());
  EXPECT_EQ(term.CursorShape(), kCursorUnderline);
  EXPECT_EQ(term.Bells(), 2);
  const CellView pen = term.Pen();
  EXPECT_TRUE(pen.bold);
  EXPECT_TRUE(pen.blink);
  EXPECT_EQ(pen.fg.index, 4);
  EXPECT_TRUE(pen.bg.isDefault);
}

TEST(VtermHarness, ReportsHowTheChildEnded) {
  struct Case {
    const char* script;
    bool exited;
    int value;
  };
  // $$ is the shell's own process id, so in the kill cases the shell itself dies by the signal and
  // value holds a signal number instead of an exit code.
  const Case cases[] = {
      {"exit 0", true, 0},
      {"exit 6", true, 6},
      {"kill -TERM $$", false, SIGTERM},
      {"kill -HUP $$", false, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    VtermTerminal term(Shell(c.script));
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exited, c.exited) << *status;
    EXPECT_EQ(c.exited ? status->code : status->signal, c.value) << *status;
  }
}

TEST(VtermHarness, KeysReachTheChildAsTyped) {
  VtermTerminal term(Shell(R"sh(read line; printf 'got [%s]\n' "$line")sh"));
  term.SendKeys("abc");
  // In cooked mode read gets nothing until the line ends; the echoed Enter also moves the cursor
  // down, which puts the answer on row 2.
  term.SendKeys(keys::kEnter);
  ASSERT_TRUE(term.WaitForText(2, "got [abc]")) << term.ScreenText();
  EXPECT_EQ(term.Row(1).substr(0, 3), "abc");  // echoed by the terminal's cooked mode
}

// Raw mode is needed because the reply has no newline, and cooked mode would hold it back from dd.
TEST(VtermHarness, AnswersTerminalQueries) {
  // The reply to a cursor position report comes back on standard input.
  VtermTerminal term(Shell(
      R"(stty raw -echo; printf '\033[3;7H\033[6n'; r=$(dd bs=1 count=6 2>/dev/null); stty sane; )"
      R"sh(printf '\r\nreply %s\n' "$(printf %s "$r" | cat -v)")sh"));
  // The reply is six bytes, ESC [ 3 ; 7 R, which matches dd's count; cat -v makes the ESC visible
  // as ^[.
  ASSERT_TRUE(term.WaitForText("reply ^[[3;7R")) << term.ScreenText();
}

TEST(VtermHarness, ResizeReachesTheChild) {
  VtermTerminal term(Shell("stty size; read x; stty size"));
  // The first size must be on the screen before the resize, or the shell could report the new size
  // twice; read then holds it until Enter.
  ASSERT_TRUE(term.WaitForText(1, "25 80"));
  term.Resize(30, 100);
  term.SendKeys(keys::kEnter);
  ASSERT_TRUE(term.WaitForText("30 100")) << term.ScreenText();
  EXPECT_EQ(term.rows(), 30);
  EXPECT_EQ(term.Row(30).size(), 100u);
}

TEST(VtermHarness, TellsWhetherTheModesWereRestored) {
  VtermTerminal tidy(Shell(R"sh(saved=$(stty -g); stty raw -echo; stty "$saved")sh"));
  ASSERT_TRUE(tidy.WaitForExit());
  EXPECT_TRUE(SameModes(tidy.TtyModes(), tidy.InitialModes()));
  // Echo must be on at the start, or turning it off below would prove nothing.
  EXPECT_NE(tidy.InitialModes().c_lflag & ECHO, 0u);

  VtermTerminal careless(Shell("stty raw -echo"));
  ASSERT_TRUE(careless.WaitForExit());
  EXPECT_FALSE(SameModes(careless.TtyModes(), careless.InitialModes()));
  EXPECT_EQ(careless.TtyModes().c_lflag & ECHO, 0u);
}

TEST(VtermHarness, RedirectsStandardInputAndOutput) {
  // Standard error is not redirected, so the echo still reaches the terminal while tr writes into
  // the pipe.
  LaunchOptions piped = Shell("tr a-z A-Z; echo on the terminal >&2");
  piped.input = Stream::kPipe;
  piped.output = Stream::kPipe;
  VtermTerminal term(piped);
  term.WriteInput("hello\n");
  // tr runs until its input ends, so without this the wait would not see the shell exit.
  term.CloseInput();
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.Output(), "HELLO\n");
  EXPECT_EQ(term.Row(1).substr(0, 15), "on the terminal");

  const ScratchDir scratch;
  const std::string inputFile = scratch.Path("input.txt");
  const std::string outputFile = scratch.Path("output.txt");
  // The temporary stream is destroyed at the end of this statement, so the text is in the file
  // before the child opens it.
  std::ofstream(inputFile) << "from a file\n";
  LaunchOptions files = Shell("cat");
  files.input = Stream::kFile;
  files.inputFile = inputFile;
  files.output = Stream::kFile;
  files.outputFile = outputFile;
  VtermTerminal fileTerm(files);
  ASSERT_TRUE(fileTerm.WaitForExit());
  std::ifstream written(outputFile);
  std::string line;
  std::getline(written, line);
  EXPECT_EQ(line, "from a file");
}

TEST(VtermHarness, HangupEndsTheChild) {
  // exec makes sleep the child itself, so the status reports how sleep ended, with no shell in
  // between.
  VtermTerminal term(Shell("exec sleep 60"));
  term.Hangup();
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsSignal(SIGHUP)) << *status;
}

TEST(VtermHarness, WaitGivesUpWhenTheChildEndsWithoutTheText) {
  VtermTerminal term(Shell("printf 'something else'"));
  EXPECT_FALSE(term.WaitForText("never shown"));
  EXPECT_TRUE(term.WaitForText(1, "something else"));
}

TEST(VtermHarness, ReportsAProgramThatCannotStart) {
  LaunchOptions missing;
  missing.path = "/nonexistent/program";
  // The braces matter: with parentheses the statement would declare a new variable called missing
  // instead of launching these options.
  EXPECT_THROW(VtermTerminal{missing}, std::runtime_error);
}

}  // namespace
}  // namespace kestrova::testing
