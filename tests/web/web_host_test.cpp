// The web host on a page of the test's own: the widget's bytes are scripted
// and what the host sends the widget and the transcript is collected. The
// page's waits pass real time, so the Esc wait is the decoder's own. The
// worksheet runs on it from answer files as the page runs them, and its
// transcripts are the native program's, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/host/web/page.h"
#include "console/host/web/web_host.h"
#include "console/keys.h"
#include "console/screen.h"
#include "tests/cli/redirected_run.h"
#include "tests/entry/split_input.h"
#include "worksheet/modules.h"

namespace kestrova::console::host {
namespace {

using std::chrono::milliseconds;

struct FakePage {
  std::string typed;                         // bytes the widget has sent, not yet taken
  std::deque<std::string> arriving;          // each wait brings the next of these, if any
  std::string display;                       // everything the widget was sent
  std::vector<std::string> transcriptPieces;
  std::string errors;                        // what standard error was given
  std::vector<milliseconds> waits;
  int discards = 0;
};
// One object for the whole file, because the host reaches the page through free functions that
// take no test object.
FakePage fake;

class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = FakePage{}; }
};

// Writes each key as a letter for its kind and its code in decimal: the character 7 is "C55 ".
// Kinds other than character and scan show as "?".
std::string KeysText(const std::deque<Key>& keys) {
  std::string text;
  for (const Key key : keys) {
    text += key.kind == Key::Kind::kChar ? "C" : key.kind == Key::Kind::kScan ? "S" : "?";
    text += std::to_string(key.code) + " ";
  }
  return text;
}

TEST_F(WebHostTest, AnAnswerFileIsRedirectedInputAndTheTranscriptComesAtTheEnd) {
  WebHost host({.answersFromFile = true, .answers = "7\r\n"});
  EXPECT_FALSE(host.stdinIsTerminal());
  EXPECT_FALSE(host.stdoutIsTerminal());
  std::deque<Key> keys;
  ASSERT_EQ(host.ReadKeys(keys, milliseconds(-1)), InputStatus::kOk);
  EXPECT_EQ(KeysText(keys), "C55 C13 C10 ");
  EXPECT_EQ(host.ReadKeys(keys, milliseconds(-1)), InputStatus::kEndOfInput);

  Screen screen;
  host.WriteStdout("Miles? ");
  host.WriteStdout("7\r\n");
  host.Present(screen);
  // Neither write has reached the page yet, even after Present; Restore hands both over as one
  // piece.
  EXPECT_TRUE(fake.transcriptPieces.empty());
  host.Restore(screen);
  EXPECT_EQ(fake.transcriptPieces, std::vector<std::string>{"Miles? 7\r\n"});
  EXPECT_EQ(fake.display, "") << "a run from a file shows nothing";
  EXPECT_TRUE(fake.waits.empty());
}

// The page reads an answer file whole; the program reads it as it comes,
// here a byte at a time. The transcripts are the same, long lines and tabs
// past the 255th character and a byte-order mark included.
TEST_F(WebHostTest, AnAnswerFileGivesTheTranscriptOfTheSameFileReadAByteAtATime) {
  const std::string files[] = {
      "m\n" + std::string(300, ' ') + "2000\n\n",
      "m\n" + std::string(31, '\t') + "12345678\n",
      "\xEF\xBB\xBFm\r\n12\b3\r\n\r\n",
  };
  for (const std::string& file : files) {
    const entry_test::RunResult native = entry_test::RunPieces(file, std::vector<std::size_t>(file.size(), 1));
    fake = FakePage{};
    int status = 0;
    {
      WebHost host({.answersFromFile = true, .answers = file});
      Console console(host);
      status = entry_test::AnswerAndPoll(console);
    }
    std::string transcript;
    for (const std::string& piece : fake.transcriptPieces) transcript += piece;
    EXPECT_EQ(status, native.status) << file;
    EXPECT_EQ(transcript, native.transcript) << file;
  }
}

// A long transcript is handed over while the run goes on, in pieces that
// together are every byte in order; the rest comes at the end.
TEST_F(WebHostTest, ALongTranscriptComesInPieces) {
  WebHost host({.answersFromFile = true, .answers = "", .transcriptPiece = 10});
  host.WriteStdout("Miles? ");
  EXPECT_TRUE(fake.transcriptPieces.empty());
  host.WriteStdout("2000\r\nPrice? 1.25\r\n");
  EXPECT_EQ(fake.transcriptPieces, std::vector<std::string>{"Miles? 2000\r\nPrice? 1.25\r\n"});
  host.WriteStdout("Fuel? ");
  host.WriteStdout("5\r\n");
  EXPECT_EQ(fake.transcriptPieces.size(), 1U) << "9 bytes wait for more";
  host.Restore(Screen{});
  EXPECT_EQ(fake.transcriptPieces, (std::vector<std::string>{"Miles? 2000\r\nPrice? 1.25\r\n", "Fuel? 5\r\n"}));
}

// What an answer file's run says on standard error reaches the page, which
// shows it apart from the widget: nothing is held back.
TEST_F(WebHostTest, StandardErrorGoesToThePage) {
  {
    WebHost host({.answersFromFile = true, .answers = std::string_view("\xFF\xFE" "c\0\n\0", 6)});
    Console console(host);
    EXPECT_EQ(console.Run([](Console& con) {
      std::string answer;
      con.InputText("Name? ", answer);
    }), 65);
  }
  EXPECT_EQ(fake.errors, "kestrova: the answers are UTF-16 text; save them as plain text and run again\n");
  EXPECT_TRUE(fake.transcriptPieces.empty());
  EXPECT_EQ(fake.display, "");
}

// What the widget sends, and the keys it must give.
TEST_F(WebHostTest, TheWidgetsBytesGoThroughTheKeyDecoder) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* keys;
  };
  // In the first case ESC [ A gives scan code 72, and the 5 left over gives character 53, so a
  // sequence must not swallow what follows it.
  const Case cases[] = {
      {"a cursor key and a digit in one piece", "\x1b[A5", "S72 C53 "},
      {"Ins as an xterm sends it", "\x1b[2~", "S82 "},
      {"UTF-8 taken in code page 437", "\xc3\xa9", "C130 "},  // e acute
      {"Ctrl-C", "\x03", "C3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakePage{};
    fake.typed = c.bytes;
    WebHost host({});
    std::deque<Key> keys;
    ASSERT_EQ(host.ReadKeys(keys, milliseconds(-1)), InputStatus::kOk);
    EXPECT_EQ(KeysText(keys), c.keys);
    EXPECT_TRUE(fake.waits.empty()) << "keys that have come need no wait";
  }
  fake = FakePage{};
  fake.typed = "\x1b[57362;5u";
  WebHost host({});
  std::deque<Key> keys;
  ASSERT_EQ(host.ReadKeys(keys, milliseconds(-1)), InputStatus::kOk);
  ASSERT_EQ(keys.size(), 1u);
  // KeysText would show a break only as "?", so this case looks at the kind itself.
  EXPECT_EQ(keys.front().kind, Key::Kind::kBreak) << "the page's Ctrl-Break button";
}

TEST_F(WebHostTest, ALoneEscIsTheEscKeyOnceInputHasBeenQuiet) {
  fake.typed = "\x1b";
  WebHost host({});
  std::deque<Key> keys;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(host.ReadKeys(keys, milliseconds(-1)), InputStatus::kOk);
  EXPECT_EQ(KeysText(keys), "C27 ");
  // Nothing arrives, so the fake wait sleeps for its full time and the clock can show that at
  // least 25 ms went by before the Esc was given.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(25));
  ASSERT_FALSE(fake.waits.empty());
  EXPECT_LE(fake.waits.front(), milliseconds(25)) << "the wait hands the browser back for the Esc wait, not for ever";
  EXPECT_GE(fake.waits.front(), milliseconds(0));
}

TEST_F(WebHostTest, AnEscFollowedInTimeIsASequence) {
  fake.typed = "\x1b";
  // Comes at the first wait, without delay, and joins the Esc to make ESC [ B, scan code 80, in
  // place of a lone C27.
  fake.arriving = {"[B"};
  WebHost host({});
  std::deque<Key> keys;
  ASSERT_EQ(host.ReadKeys(keys, milliseconds(-1)), InputStatus::kOk);
  EXPECT_EQ(KeysText(keys), "S80 ");
}

TEST_F(WebHostTest, WaitsEndWithTheirTimeOrTheFirstKey) {
  {
    WebHost host({});
    std::deque<Key> keys;
    const auto start = std::chrono::steady_clock::now();
    // Running out of time is also kOk; only the empty key list tells that no key came.
    EXPECT_EQ(host.ReadKeys(keys, milliseconds(40)), InputStatus::kOk);
    EXPECT_TRUE(keys.empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(40));
    ASSERT_FALSE(fake.waits.empty());
    EXPECT_LE(fake.waits.front(), milliseconds(40));
  }
  {
    fake = FakePage{};
    WebHost host({});
    std::deque<Key> keys;
    EXPECT_EQ(host.ReadKeys(keys, milliseconds(0)), InputStatus::kOk);
    EXPECT_TRUE(fake.waits.empty()) << "a poll never hands control away";
  }
  {
    fake = FakePage{};
    // The first wait brings an empty piece, so the host wakes without a key and must wait again;
    // the second brings the 9. Hence two waits.
    fake.arriving = {"", "9"};
    WebHost host({});
    std::deque<Key> keys;
    EXPECT_EQ(host.ReadKeys(keys, milliseconds(-1)), InputStatus::kOk);
    EXPECT_EQ(KeysText(keys), "C57 ");
    ASSERT_EQ(fake.waits.size(), 2u);
    EXPECT_LT(fake.waits[0], milliseconds(0)) << "with nothing pending the wait has no end of its own";
  }
}

TEST_F(WebHostTest, TypeaheadIsDroppedWithAnUnfinishedSequence) {
  fake.typed = "\x1b[";
  WebHost host({});
  std::deque<Key> keys;
  // This read takes both bytes from the page into the host, so clearing the page alone would not
  // be enough: a later A would complete ESC [ A and come out as S72.
  ASSERT_EQ(host.ReadKeys(keys, milliseconds(0)), InputStatus::kOk);
  EXPECT_TRUE(keys.empty());
  host.DiscardTypeahead();
  EXPECT_EQ(fake.discards, 1);
  fake.typed = "A";
  ASSERT_EQ(host.ReadKeys(keys, milliseconds(-1)), InputStatus::kOk);
  EXPECT_EQ(KeysText(keys), "C65 ") << "the A is a key of its own, not the end of a cursor key";
}

TEST_F(WebHostTest, TheBellGoesFirstAndTheWidgetIsHandedBackOnce) {
  WebHost host({});
  Screen screen;
  screen.WriteText("Hello");
  host.Bell();
  host.Present(screen);
  ASSERT_FALSE(fake.display.empty());
  EXPECT_EQ(fake.display.front(), '\a');
  EXPECT_NE(fake.display.find("Hello"), std::string::npos);
  // Marks where the first drawing ends, so later checks see just what was added: nothing for the
  // same screen, then the hand-back.
  const std::size_t drawn = fake.display.size();
  host.Present(screen);
  EXPECT_EQ(fake.display.size(), drawn) << "nothing changed, nothing sent";
  host.Restore(screen);
  const std::string handBack = fake.display.substr(drawn);
  EXPECT_NE(handBack.find("\x1b[0 q"), std::string::npos) << "the default cursor shape";
  EXPECT_NE(handBack.find("\x1b[?25h"), std::string::npos) << "the cursor shown";
  host.Restore(screen);
  EXPECT_EQ(fake.display.size(), drawn + handBack.size()) << "a second restore sends nothing";
}

// The worksheet from an answer file through the web host, as the page runs
// one: its status, and every piece of transcript the page was handed.
testing::RedirectedRun RunOnThePage(std::string_view answers) {
  fake = FakePage{};
  testing::RedirectedRun run;
  {
    WebHost host({.answersFromFile = true, .answers = answers});
    Console console(host);
    run.status = console.Run(worksheet::KESTROVA);
  }
  for (const std::string& piece : fake.transcriptPieces) run.out += piece;
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view end = "\n") {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? std::string(end) : "");
  return text;
}

std::string Replaced(std::string text, char from, std::string_view to) {
  std::string out;
  for (const char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(WebHostTest, TheGoldenAnswersGiveTheGoldenTranscriptOnThePage) {
  const testing::RedirectedRun run = RunOnThePage(testing::ReadWholeFile(KESTROVA_GOLDEN_DIR "/two_analyses.answers"));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out == testing::ReadWholeFile(KESTROVA_GOLDEN_DIR "/two_analyses.transcript"))
      << "not the golden transcript";
}

// Answer files that take other roads, through the page and the native
// program: the same bytes and the same status.
TEST_F(WebHostTest, AnswerFilesGiveTheNativeProgramsTranscripts) {
  const std::string golden = testing::ReadWholeFile(KESTROVA_GOLDEN_DIR "/two_analyses.answers");
  const std::vector<std::string> lines = Lines(golden);
  const auto slice = [&lines](std::size_t from, std::size_t to) {
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                    lines.begin() + static_cast<std::ptrdiff_t>(to));
  };
  std::vector<std::string> refused{"x", "c", "12abc", "0", "-5", "2000"};
  for (const std::string& line : slice(2, lines.size())) refused.push_back(line);
  std::vector<std::string> overflow{"c", "1E+37"};
  for (const std::string& line : slice(2, 19)) overflow.push_back(line);
  overflow.insert(overflow.end(), {"1E+37", "0"});
  for (const std::string& line : slice(21, lines.size())) overflow.push_back(line);
  struct Case {
    const char* name;
    std::string answers;
  };
  const Case cases[] = {
      {"refused and re-asked answers", Joined(refused)},
      {"CR LF line ends", Replaced(golden, '\n', "\r\n")},
      {"CR line ends", Replaced(golden, '\n', "\r")},
      {"an overflow in the results", Joined(overflow)},
      {"the file ends at the results", Joined(slice(0, 27)) + "\n"},
      {"the file ends inside an answer", golden.substr(0, golden.find('\n', golden.find('\n') + 1) + 2)},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::RedirectedRun page = RunOnThePage(c.answers);
    const testing::RedirectedRun native = testing::RunRedirected({}, c.answers);
    EXPECT_EQ(page.status, native.status);
    EXPECT_TRUE(page.out == native.out) << "sizes " << page.out.size() << " and " << native.out.size();
  }
}

}  // namespace

// --- The test's page ------------------------------------------------------------

namespace page {

void WriteDisplay(std::string_view bytes) { fake.display += bytes; }

// Takes from the front and leaves the rest for the next call: with 6 bytes typed and room for 4, 4
// go and 2 stay. With nothing typed it returns 0.
std::size_t TakeInput(char* bytes, std::size_t capacity) {
  const std::size_t count = std::min(capacity, fake.typed.size());
  fake.typed.copy(bytes, count);
  fake.typed.erase(0, count);
  return count;
}

// The next scripted piece arrives at once; with none left the wait runs its
// time out (a wait without one would never end, so the test must not ask it).
void WaitForInput(milliseconds timeout) {
  fake.waits.push_back(timeout);
  // Turns a host that loops without end into a failed test instead of a hang; the 1001st wait
  // throws.
  if (fake.waits.size() > 1000) throw std::runtime_error("the host keeps waiting and never settles");
  if (!fake.arriving.empty()) {
    fake.typed += fake.arriving.front();
    fake.arriving.pop_front();
    return;
  }
  if (timeout.count() < 0) throw std::runtime_error("a wait for ever with nothing to come");
  std::this_thread::sleep_for(timeout);
}

void DiscardInput() {
  // Drops just the bytes not yet taken; pieces in arriving are still to come and stay.
  fake.typed.clear();
  ++fake.discards;
}

void Sleep(milliseconds duration) { std::this_thread::sleep_for(duration); }

// Keeps each write as a piece of its own, so a test can tell one joined transcript from several
// writes.
void WriteTranscript(std::string_view bytes) { fake.transcriptPieces.emplace_back(bytes); }

void WriteError(std::string_view line) { fake.errors += line; }

}  // namespace page
}  // namespace kestrova::console::host
