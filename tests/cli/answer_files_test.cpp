// Answer files as a user writes them and meets what the program says about
// them: standard output, standard error and the status, written by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/cli/redirected_run.h"
#include "tests/harness/vterm_terminal.h"
#include "tests/support/scratch_dir.h"

namespace kestrova::testing {
namespace {

using namespace std::string_literals;

const std::string kUtf16Line = "kestrova: the answers are UTF-16 text; save them as plain text and run again\n";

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
  ScratchDir scratch;
  std::ofstream(scratch.Path("answers.txt"), std::ios::binary) << kUtf16LittleEndian;
  LaunchOptions launch;
  launch.path = KESTROVA_PROGRAM_PATH;
  launch.input = Stream::kFile;
  launch.inputFile = scratch.Path("answers.txt");
  VtermTerminal term(launch);
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(65)) << *status;
  EXPECT_EQ(term.Received(), kUtf16Line.substr(0, kUtf16Line.size() - 1) + "\r\n");  // the tty's CR before LF
  EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
  EXPECT_EQ(term.TrimmedRow(1) + "\n", kUtf16Line);
}

}  // namespace
}  // namespace kestrova::testing
