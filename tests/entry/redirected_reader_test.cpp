// The plain reader of redirected input: the same answers however the reads
// split the input, the same screens and transcripts as the editor fed the
// same keys, the byte-order mark, and the input line of each answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/line_entry.h"
#include "tests/entry/entry_keys.h"
#include "tests/entry/split_input.h"

namespace kestrova::console {
namespace {

using namespace entry_test;

constexpr std::string_view kLineEnds[] = {"\n", "\r", "\r\n"};

// Bytes of an answer: what figures and names are made of; in half the
// lines also tabs and now and then a control byte that edits, types a glyph
// or rings.
char AnswerByte(std::mt19937& random, bool plain) {
  constexpr std::string_view kCommon = "0123456789 .E-abcXYZ";
  constexpr std::string_view kControls = "\x08\x1b\x02\x06\x01\x12\x1c\x1d\x0b\x0e\x05\x07\xfd\xef";
  const auto pick = plain ? 64 : random() % 64;
  if (pick < 4) return '\t';
  if (pick < 6) return kControls[random() % kControls.size()];
  return kCommon[random() % kCommon.size()];
}

void AddLine(std::string& file, std::mt19937& random, std::size_t length) {
  const bool plain = random() % 2 == 0;
  for (std::size_t i = 0; i < length; ++i) file += AnswerByte(random, plain);
  // A break now and then, which ends the run.
  if (random() % 4000 == 0) file += '\x03';
  file += kLineEnds[random() % std::size(kLineEnds)];
}

// File `index`: its first line is index % 320 long, so that the files take
// every length modulo 16 up to and past 255; a few more lines follow. Every
// 200th file is a little over 64 KiB, with a CR LF around the 64 KiB mark
// (starting two bytes before it to one after), where a read of 64 KiB ends.
std::string GeneratedFile(std::size_t index) {
  std::mt19937 random(static_cast<std::uint32_t>(index));
  std::string file;
  AddLine(file, random, index % 320);
  for (auto lines = random() % 5; lines > 0; --lines) AddLine(file, random, random() % 300);
  if (index % 200 == 199) {
    while (file.size() < 65536 - 400) AddLine(file, random, random() % 40);
    const std::size_t lineEndAt = 65536 - 2 + (index / 200) % 4;
    file += std::string(lineEndAt - file.size(), '7');
    file += "\r\n";
    AddLine(file, random, 20);
  }
  return file;
}

int FileCount() { return std::getenv("KESTROVA_LONG_TESTS") != nullptr ? 200'000 : 2'000; }

TEST(RedirectedReader, TranscriptAndStatusDoNotDependOnHowTheReadsSplitTheInput) {
  for (std::size_t index = 0; index < static_cast<std::size_t>(FileCount()); ++index) {
    const std::string file = GeneratedFile(index);
    const std::vector<std::vector<std::size_t>> splits = Splits(file.size(), static_cast<std::uint32_t>(index));
    const RunResult whole = RunPieces(file, splits[0]);
    // Where a screen is shown, every line is put on it too.
    ASSERT_EQ(RunPieces(file, splits[0], true), whole) << "file " << index << ", screen shown";
    for (std::size_t s = 1; s < splits.size(); ++s) {
      const RunResult split = RunPieces(file, splits[s]);
      ASSERT_EQ(split.status, whole.status) << "file " << index << ", split " << s;
      ASSERT_EQ(split.transcript, whole.transcript) << "file " << index << ", split " << s;
    }
  }
}

// One entry from row 24, column 70, below a marked top row (so that a
// scroll shows), with standard output redirected: its screen, transcript
// and answer.
struct Entry {
  std::string answer;
  std::string transcript;
  Screen screen;
};

Entry Enter(testing::MemoryHost& host) {
  Console console(host);
  console.screen().WriteText("top row");
  console.Locate(24, 70);
  Entry entry;
  console.InputText("? ", entry.answer);
  entry.transcript = host.stdoutBytes;
  entry.screen = console.screen();
  return entry;
}

void ExpectSameEntry(const Entry& got, const Entry& expected) {
  EXPECT_EQ(got.answer, expected.answer);
  EXPECT_EQ(got.transcript, expected.transcript);
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(got.screen.RowText(row), expected.screen.RowText(row)) << row;
  EXPECT_EQ(got.screen.grid(), expected.screen.grid());
  EXPECT_EQ(got.screen.row(), expected.screen.row());
  EXPECT_EQ(got.screen.column(), expected.screen.column());
  EXPECT_EQ(got.screen.cursorVisible(), expected.screen.cursorVisible());
}

// The same line typed on the keyboard one key at a time (each key waited
// for, so each typed character goes in by itself), and read from a file a
// byte at a time and whole: the reader gives what the editor gives.
TEST(RedirectedReader, LinesGiveWhatTheirKeysGiveInTheEditor) {
  struct Case {
    const char* name;
    std::string line;  // its CR follows
  };
  const Case cases[] = {
      {"short", "abc"},
      {"ends in column 80", "123456789"},
      {"wraps past column 80 and scrolls", std::string(100, '5')},
      {"the longest line", std::string(255, 'x')},
      {"past the longest, a bell for each character", std::string(300, 'y')},
      {"a tab that would pass 255 is refused whole", std::string(250, 'a') + "\tb"},
      {"31 tabs and 8 digits", std::string(31, '\t') + "12345678"},
      {"backspace and escape", "hello\x1bxy\bz"},
      {"insert mode from home", "abcd\x0b\x12xy"},
      {"insert mode on a full line", std::string(255, 'x') + "\x0b\x12y"},
      {"word moves", "one two\x02X\x06Y"},
      {"right arrow at the end types a blank", "ab\x1c" "c\x1d\x1d" "d"},
      {"erase to the end", "abcdef\x0b\x1c\x05g"},
      {"glyphs of control characters", "\x01\x04\x0f\x10\x11\x13\x16\x1a"},
      {"keys that ring or do nothing", "a\x07\x0c\x1e\x1f\xfd" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryHost typed;
    typed.stdoutTerminal = false;
    TypeOneByOne(typed, Keys{c.line, kEnter}.keys);
    const Entry expected = Enter(typed);
    const std::string file = c.line + "\r";
    for (const std::vector<std::size_t>& split : {std::vector<std::size_t>(file.size(), 1), {file.size()}}) {
      SCOPED_TRACE(split.size() == 1 ? "read whole" : "a byte at a time");
      PieceHost host(file, split);
      host.screenShown = true;
      ExpectSameEntry(Enter(host), expected);
    }
  }
}

// Each answer of `input`, read whole and a byte at a time, by InputText.
std::vector<std::string> Answers(std::string_view input, std::size_t count, bool byteAtATime) {
  PieceHost host(input, byteAtATime ? std::vector<std::size_t>(input.size(), 1) : std::vector<std::size_t>{});
  Console console(host);
  std::vector<std::string> answers(count);
  for (std::string& answer : answers) console.InputText("? ", answer);
  return answers;
}

TEST(RedirectedReader, AByteOrderMarkAtTheVeryStartIsReadAsNothing) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"the mark", "\xEF\xBB\xBF" "abc\r\n", {"abc"}},
      {"the mark before an empty line", "\xEF\xBB\xBF\nx\n", {"", "x"}},
      {"the start of a mark only", "\xEF\xBBx\r", {"\xEF\xBBx"}},
      {"the mark on the second line", "a\r\n\xEF\xBB\xBF" "b\r\n", {"a", "\xEF\xBB\xBF" "b"}},
  };
  for (const Case& c : cases) {
    for (const bool byteAtATime : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteAtATime ? ", a byte at a time" : ", read whole"));
      EXPECT_EQ(Answers(c.input, c.answers.size(), byteAtATime), c.answers);
    }
  }
  // A key poll reads past it too.
  PieceHost host("\xEF\xBB\xBFk", {1, 1, 1, 1});
  Console console(host);
  EXPECT_EQ(console.PollKey().view(), "k");
}

TEST(RedirectedReader, EachAnswerKnowsTheInputLineItLayOn) {
  // LF, CR and CR LF each end one line; "\r\r\n" is two line ends.
  const std::string input = "a\nb\rc\r\nd\n\ne\r\r\nf\n";
  for (const bool byteAtATime : {false, true}) {
    SCOPED_TRACE(byteAtATime ? "a byte at a time" : "read whole");
    PieceHost host(input, byteAtATime ? std::vector<std::size_t>(input.size(), 1) : std::vector<std::size_t>{});
    Console console(host);
    EXPECT_EQ(console.inputLineNumber(), 0);
    const std::vector<std::string> answers{"a", "b", "c", "d", "", "e", "", "f"};
    for (std::size_t i = 0; i < answers.size(); ++i) {
      std::string answer;
      console.InputText("? ", answer);
      EXPECT_EQ(answer, answers[i]);
      EXPECT_EQ(console.inputLineNumber(), static_cast<int>(i) + 1) << answers[i];
    }
  }
  // A key poll takes a byte of the line that the next answer then ends.
  PieceHost host("x\r\ny\r\n", {});
  Console console(host);
  (void)console.PollKey();
  std::string answer;
  console.InputText("? ", answer);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(console.inputLineNumber(), 1);
  console.InputText("? ", answer);
  EXPECT_EQ(answer, "y");
  EXPECT_EQ(console.inputLineNumber(), 2);
}

}  // namespace
}  // namespace kestrova::console
