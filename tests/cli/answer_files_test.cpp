// Answer files as a user writes them and meets what the program says about
// them: standard output, standard error and the status, written by hand.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/cli/answers_from_a_file.h"
#include "tests/cli/redirected_run.h"

namespace kestrova::testing {
namespace {

using namespace std::string_literals;

const std::string kUtf16Line = "kestrova: the answers are UTF-16 text; save them as plain text and run again\n";

std::string Golden(const char* name) {
  return ReadWholeFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/golden/" + name);
}

std::string WithCrLf(std::string text) {
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, 1, '\r');
  return text;
}

// The golden answers' two refusals: "12abc" on line 34, and the loaded and
// empty miles of lines 50 and 51.
const std::string kGoldenRefusals =
    "kestrova: line 34: \"12abc\" is not a number (Redo from start): Enter any additional fuel tax (per mile):\n"
    "kestrova: lines 50 and 51: \"2000\" and \"600\": Loaded and empty miles do not equal miles per week\n";

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A Windows editor's UTF-8 mark before the first answer is read as nothing,
// with either line end: the golden transcript, status and refusals.
TEST(AnswerFiles, AUtf8MarkAtTheStartIsReadAsNothing) {
  for (const bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    const std::string answers = Golden("two_analyses.answers");
    const RedirectedRun run = RunRedirected({}, std::string(kUtf8Mark) + (crlf ? WithCrLf(answers) : answers));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Golden("two_analyses.transcript"));
    EXPECT_EQ(run.err, kGoldenRefusals);
  }
}

// Anywhere else the mark is three bytes of an answer: here an extra line 3
// before the fuel price, refused as any other, so the golden refusals come
// a line later.
TEST(AnswerFiles, AUtf8MarkInsideTheFileIsPartOfAnAnswer) {
  std::string answers = Golden("two_analyses.answers");
  answers.insert(answers.find("1.25\n"), std::string(kUtf8Mark) + "1.25\n");
  const RedirectedRun run = RunRedirected({}, answers);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "kestrova: line 3: \"\\xEF\\xBB\\xBF1.25\" is not a number (Redo from start): Enter average fuel price per "
            "gallon i.e. 1.07:\n"
            "kestrova: line 35: \"12abc\" is not a number (Redo from start): Enter any additional fuel tax "
            "(per mile):\n"
            "kestrova: lines 51 and 52: \"2000\" and \"600\": Loaded and empty miles do not equal miles per week\n");
  EXPECT_NE(run.out.find("Enter average fuel price per gallon i.e. 1.07:\xEF\xBB\xBF" "1.25\r\n\r\nRedo from start\r\n"
                         "Enter average fuel price per gallon i.e. 1.07:1.25\r\n"),
            std::string::npos)
      << run.out;
}

// "c", then "2000", as a Windows editor saves "Unicode" text, in either order of bytes.
const std::string kUtf16LittleEndian = "\xFF\xFE" "c\0\r\0\n\0" "2\0000\0000\0000\0\r\0\n\0"s;
const std::string kUtf16BigEndian = "\xFE\xFF" "\0c\0\r\0\n" "\0002\0000\0000\0000\0\r\0\n"s;

TEST(AnswerFiles, Utf16IsRefusedWithStatus65) {
  for (const std::string& file : {kUtf16LittleEndian, kUtf16BigEndian}) {
    for (const char* mode : {"transcript", "--csv"}) {
      SCOPED_TRACE(mode);
      const RedirectedRun run = RunRedirected(mode == std::string("--csv") ? std::vector<std::string>{"--csv"}
                                                                          : std::vector<std::string>{},
                                              file);
      EXPECT_EQ(run.status, 65);
      EXPECT_EQ(run.out, "") << "nothing is written before the refusal";
      EXPECT_EQ(run.err, kUtf16Line);
    }
  }
}

// At a terminal (kestrova < answers.txt), the line is all the terminal gets:
// no screen, no control sequence, its modes untouched.
TEST(AnswerFiles, Utf16AtATerminalShowsNothingButTheLine) {
  const ScratchDir scratch;
  VtermTerminal term(AnswersFromAFile(scratch, kUtf16LittleEndian));
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(65)) << *status;
  EXPECT_EQ(term.Received(), kUtf16Line.substr(0, kUtf16Line.size() - 1) + "\r\n");  // the tty's CR before LF
  EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
  EXPECT_EQ(term.TrimmedRow(1) + "\n", kUtf16Line);
}

// One kind of refusal after another, each line numbered by hand:
//   1 x      2 c      3 0      4 -5     5 2000   6 a^A\xE9  7 4E38   8 5.5%
//   9 1.25   10 5     11-25 fifteen 0s (fuel tax to stop charges)
//   26 1500  27 400 (do not add up)   28 the key   29 1500  30 500
//   31-36 six 0s (fuel surcharge to pounds)   37 the key   38 maybe   39 n
std::string EveryKindOfRefusal() {
  std::string answers = "x\nc\n0\n-5\n2000\na\x01\xE9\n4E38\n5.5%\n1.25\n5\n";
  for (int i = 0; i < 15; ++i) answers += "0\n";
  answers += "1500\n400\n\n1500\n500\n";
  for (int i = 0; i < 6; ++i) answers += "0\n";
  return answers + "\nmaybe\nn\n";
}

const std::string kEveryKindOfRefusalSaid =
    "kestrova: line 1: \"x\" is neither C nor M: Color or Monochrome? (C/M Then press enter)\n"
    "kestrova: line 3: \"0\" is not greater than 0: Enter miles per week:\n"
    "kestrova: line 4: \"-5\" is not greater than 0: Enter miles per week:\n"
    "kestrova: line 6: \"a\\x01\\xE9\" is not a number (Redo from start): Enter average fuel price per gallon "
    "i.e. 1.07:\n"
    "kestrova: line 7: \"4E38\" is too large for a figure (Overflow): Enter average fuel price per gallon i.e. 1.07:\n"
    "kestrova: line 8: \"5.5%\" does not fit its type mark (Type mismatch): Enter average fuel price per gallon i.e. "
    "1.07:\n"
    "kestrova: lines 26 and 27: \"1500\" and \"400\": Loaded and empty miles do not equal miles per week\n"
    "kestrova: line 38: \"maybe\" is neither Y nor N: Perform another (Y/N Then press enter):\n";

// Each refused answer is named on standard error, with its line; the
// transcript and the status are what they are without the lines.
TEST(AnswerFiles, EachRefusalIsNamedOnStandardErrorWithItsLine) {
  const RedirectedRun run = RunRedirected({}, EveryKindOfRefusal());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kEveryKindOfRefusalSaid);
  EXPECT_NE(run.out.find("4E38\r\n\r\nOverflow\r\nRedo from start\r\n"), std::string::npos)
      << "the transcript's own report";
  // The same with CR LF line ends, and in the table of results.
  EXPECT_EQ(RunRedirected({}, WithCrLf(EveryKindOfRefusal())).err, kEveryKindOfRefusalSaid);
  EXPECT_EQ(RunRedirected({"--csv"}, EveryKindOfRefusal()).err, kEveryKindOfRefusalSaid);

  const RedirectedRun golden = RunRedirected({}, Golden("two_analyses.answers"));
  EXPECT_EQ(golden.out, Golden("two_analyses.transcript"));
  EXPECT_EQ(golden.err, kGoldenRefusals);
}

// The golden answers' first analysis, its miles per week and its loaded
// and empty miles replaced: lines 2, 20 and 21.
std::string GoldenWithMiles(const std::string& miles, const std::string& loaded, const std::string& empty) {
  return "c\n" + miles + "\n1.25\n5\n0\n0\n0\n0\n100\n0\n0\n0\n0\n1000\n500\n1200\n600\n100\n50\n" + loaded + "\n" +
         empty + "\n999\n2\n25\n1.5\n.5\n10000\n\nn\n";
}

// A fatal report is said on standard error too, with the line where it
// happened: the one the end of the input cut short, or the answer that led
// to it. The rest of the line is the transcript's own report.
TEST(AnswerFiles, FatalReportsAreNamedOnStandardErrorWithTheirLine) {
  struct Case {
    const char* name;
    std::string answers;
    int status;
    std::string said;  // before the transcript's report
    std::string report;  // how that begins
  };
  const Case cases[] = {
      {"an empty file", "", 62, "kestrova: line 1: ", "Input past end of file in module KESTROVA "},
      {"cut inside line 2", "c\n20", 62, "kestrova: line 2: ", "Input past end of file in module INPUTNUM "},
      {"ended after line 2", "c\n2000\n", 62, "kestrova: line 3: ", "Input past end of file in module INPUTNUM "},
      {"52 x 1E+37 weeks in the results, after line 27", GoldenWithMiles("1E+37", "1E+37", "0"), 6,
       "kestrova: line 27: ", "Overflow in module DOMATH   "},
      {"3E+38 loaded and empty miles, lines 20 and 21", GoldenWithMiles("2000", "3E+38", "3E+38"), 6,
       "kestrova: line 21: ", "Overflow in module INPUTNUM "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RedirectedRun run = RunRedirected({}, c.answers);
    EXPECT_EQ(run.status, c.status);
    ASSERT_GE(run.out.size(), 2u);
    const std::size_t reportAt = run.out.rfind("\r\n", run.out.size() - 3) + 2;
    const std::string report = run.out.substr(reportAt, run.out.size() - 2 - reportAt);
    EXPECT_EQ(report.rfind(c.report, 0), 0u) << report;
    EXPECT_EQ(run.err, c.said + report + "\n");
  }
}

// `kestrova < answers` at a terminal: standard error is the terminal that
// shows the screen, so the lines come after the terminal is given back,
// below the program's last text, never over the screen.
TEST(AnswerFiles, AtTheScreensTerminalTheLinesWaitUntilItIsGivenBack) {
  const ScratchDir scratch;
  const std::string answers = EveryKindOfRefusal();
  VtermTerminal term(AnswersFromAFile(scratch, answers.substr(0, answers.find("1500\n500"))));
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(62)) << *status;
  const std::string& received = term.Received();
  const std::size_t said = received.find("kestrova: line 1: ");
  ASSERT_NE(said, std::string::npos) << term.ScreenText();
  EXPECT_GT(said, received.rfind("\x1b[?25h")) << "after the cursor is shown again, the restore's last step";
  EXPECT_EQ(received.find('\x1b', said), std::string::npos) << "nothing drawn after them";
  const std::string text = term.ScreenText();
  EXPECT_NE(text.find("kestrova: lines 26 and 27: \"1500\" and \"400\": Loaded and empty miles do not"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("kestrova: line 29: Input past end of file in module INPUTNUM"), std::string::npos) << text;
  EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
}

// Answers from a pipe at a terminal, ended by Ctrl-C while the program waits
// for the next: the lines held so far still come, after the restore.
TEST(AnswerFiles, AnEndingSignalStillWritesTheHeldLines) {
  LaunchOptions launch;
  launch.path = KESTROVA_PROGRAM_PATH;
  launch.input = Stream::kPipe;
  VtermTerminal term(launch);
  term.WriteInput("x\n");
  // Refused with the bell, and asked again: the line is held by then.
  const auto refused = [](const VtermTerminal& t) { return t.Bells() > 0; };
  ASSERT_TRUE(term.WaitFor(refused)) << term.ScreenText();
  term.Signal(SIGINT);
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsSignal(SIGINT)) << *status;
  const std::string& received = term.Received();
  const std::size_t said =
      received.find("kestrova: line 1: \"x\" is neither C nor M: Color or Monochrome? (C/M Then press enter)");
  ASSERT_NE(said, std::string::npos) << ::testing::PrintToString(received);
  EXPECT_GT(said, received.rfind("\x1b[?25h")) << "after the cursor is shown again, the restore's last step";
  EXPECT_EQ(received.find("kestrova: line 1: ", said + 1), std::string::npos) << "once";
  EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
}

}  // namespace
}  // namespace kestrova::testing
