/*
 * Checks line entry from the bare answer rule up to a whole program run, against a host kept in
 * memory. Apart from the TextRule test, input is queued on the host or handed over in onWait, and
 * the screen, cursor, bell count or stdoutBytes are compared afterwards. Handlers in onWait also
 * take snapshots, since the state during a wait is gone once the call returns. Breaks and input
 * that ends early go through Console::Run, because the entry then does not return to its caller
 * and the outcome is an exit status.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/line_entry.h"
#include "tests/entry/entry_keys.h"

namespace kestrova::console {
namespace {

using namespace entry_test;

// 43 characters long: printed from column 21 it fills columns 21 to 63, so the answer begins in
// column 64. The screen positions checked below depend on this length.
constexpr std::string_view kColourPrompt = "Color or Monochrome? (C/M Then press enter)";
// Both values show up in the report of a fatal error, the number as four hex digits: 0007.
constexpr ModuleId kTestModule{"KESTROVA", 7};

// Blanks around an answer are dropped, those inside quotes are kept. A quote opens quoted text
// only at the start, so c" keeps its quote, and an unclosed opening quote takes the rest of the
// line. A comma outside quotes refuses the line even with nothing behind it, and so does anything
// but blanks after the closing quote.
TEST(TextRule, AcceptsOneAnswerAndRefusesMore) {
  struct TextCase {
    std::string_view line;
    // nullopt means refused, which must stay distinct from the empty string, an accepted answer.
    std::optional<std::string> answer;
  };
  const TextCase cases[] = {
      {"c", "c"},
      {" c ", "c"},
      {"C", "C"},
      {"\"c\"", "c"},
      {"", ""},
      {"    ", ""},
      {" c d ", "c d"},
      {"\"c,d\"", "c,d"},
      {"\"c", "c"},
      {"c\"", "c\""},
      {"  \" c \"  ", " c "},
      {"\"\"", ""},
      {"a\tb", "a\tb"},
      {"c,", std::nullopt},
      {",", std::nullopt},
      {"c,d", std::nullopt},
      {"\"c\" x", std::nullopt},
      {"\"c\",", std::nullopt},
      {"\"c\"\"", std::nullopt},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(TextRule(c.line), c.answer);
  }
}

// The first answer, "c,", is refused for its comma and the second, "m", is taken. The caller's
// variable must keep "old" through every wait, including those after the refusal, and change only
// on acceptance.
TEST(InputText, RefusalLayoutAndTheAnswerWrittenOnce) {
  MemoryHost host;
  Console console(host);
  console.Locate(12, 21);
  std::string answer = "old";
  std::vector<std::string> seenWhileAsking;
  const Keys script{"c,", kEnter, "m", kEnter};
  std::size_t next = 0;
  // Hands over one key per wait and notes the variable's value first. at() throws if the entry
  // asks for more than the script's five keys, so a further refusal cannot loop unnoticed.
  host.onWait = [&](MemoryHost& h) {
    seenWhileAsking.push_back(answer);
    h.typed.push_back(script.keys.at(next++));
  };
  console.InputText(kColourPrompt, answer);

  EXPECT_EQ(answer, "m");
  for (const std::string& seen : seenWhileAsking) EXPECT_EQ(seen, "old");
  const Screen& screen = console.screen();
  // Column 21 is index 20, and 45 is the 43 of the prompt plus the two refused characters, which
  // stay on the screen.
  EXPECT_EQ(screen.RowText(12).substr(20, 45), std::string(kColourPrompt) + "c,");
  EXPECT_EQ(Trimmed(screen, 13), "");
  EXPECT_EQ(Trimmed(screen, 14), "Redo from start");
  // The repeated prompt starts in column 1, not in column 21 where the first one stood.
  EXPECT_EQ(Trimmed(screen, 15), std::string(kColourPrompt) + "m");
  EXPECT_EQ(screen.row(), 16);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(host.bells, 0);
}

// The blanks typed around the C are dropped from the answer but remain on the screen: column 64
// holds the first blank and column 65 the C.
TEST(InputText, AcceptedAnswerLeavesTheCursorOnTheNextRow) {
  MemoryHost host;
  Console console(host);
  console.Locate(12, 21);
  host.Type(" C \r");
  std::string answer;
  console.InputText(kColourPrompt, answer);
  EXPECT_EQ(answer, "C");
  EXPECT_EQ(console.screen().At(12, 64).ch, ' ');
  EXPECT_EQ(console.screen().At(12, 65).ch, 'C');
  EXPECT_EQ(console.screen().row(), 13);
  EXPECT_EQ(console.screen().column(), 1);
}

// A converter that refuses "?" plainly, raises "Overflow" for "big" and
// accepts anything else as its length.
std::optional<std::size_t> LengthRule(std::string_view line) {
  // Tested before the length is taken, as "big" would otherwise be accepted as 3.
  if (line == "big") RaiseError(error::kOverflow);
  if (line == "?") return std::nullopt;
  return line.size();
}

// Two kinds of failure in one entry. After "big" on row 5, row 6 is skipped, the error's message
// goes on row 7 and the redo line on row 8. After the plain refusal of "?" on row 9, row 10 is
// skipped and the redo line follows on row 11 with no message. "keep" on row 6 proves that the
// skipped row is passed over, not cleared.
TEST(PromptedEntry, ErrorDuringConversionIsReportedBeforeRedoFromStart) {
  MemoryHost host;
  Console console(host);
  console.Locate(4, 1);
  console.WriteText("row four");
  console.Locate(6, 1);
  console.WriteText("keep");
  console.Locate(5, 7);
  host.Type("big\r?\rabcd\r");
  EXPECT_EQ(PromptedEntry(console, "N? ", LengthRule), 4u);
  const Screen& screen = console.screen();
  EXPECT_EQ(Trimmed(screen, 4), "row four");
  EXPECT_EQ(Trimmed(screen, 5), "      N? big");
  EXPECT_EQ(Trimmed(screen, 6), "keep") << "the row below the entry is left as it was";
  EXPECT_EQ(Trimmed(screen, 7), "Overflow");
  EXPECT_EQ(Trimmed(screen, 8), "Redo from start");
  EXPECT_EQ(Trimmed(screen, 9), "N? ?");
  EXPECT_EQ(Trimmed(screen, 10), "");
  EXPECT_EQ(Trimmed(screen, 11), "Redo from start");
  EXPECT_EQ(Trimmed(screen, 12), "N? abcd");
  EXPECT_EQ(screen.row(), 13);
}

// Traced from row 23: Enter moves to row 24, then the skipped row, the redo line's end and the
// final Enter each scroll by one. The three scrolls carry "Q ?" from row 23 to 20, and leave the
// redo line on 22 and the accepted entry on 23.
TEST(PromptedEntry, RefusalsNearTheBottomScroll) {
  MemoryHost host;
  Console console(host);
  console.Locate(23, 1);
  host.Type("?\rxy\r");
  EXPECT_EQ(PromptedEntry(console, "Q ", LengthRule), 2u);
  const Screen& screen = console.screen();
  EXPECT_EQ(Trimmed(screen, 20), "Q ?");
  EXPECT_EQ(Trimmed(screen, 22), "Redo from start");
  EXPECT_EQ(Trimmed(screen, 23), "Q xy");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
}

// Ten characters from column 71 end exactly in column 80. Row 13 is filled with XYZ beforehand to
// show which cells the entry touches: "ok" replaces two of them, and an empty answer still blanks
// the first while Y and Z stay.
TEST(InputText, PromptEndingInColumn80StartsTheAnswerOnTheNextRow) {
  struct Case {
    std::string typed;
    std::string row13;
  };
  for (const Case& c : {Case{"ok", "okZ"}, Case{"", " YZ"}}) {
    SCOPED_TRACE(c.typed);
    MemoryHost host;
    Console console(host);
    console.Locate(13, 1);
    console.WriteText("XYZ");
    console.Locate(12, 71);
    std::pair<int, int> waitingAt{};
    host.onWait = [&](MemoryHost& h) {
      // Recorded before the keys are handed over, because Enter moves the cursor on to row 14.
      waitingAt = {console.screen().row(), console.screen().column()};
      h.Type(c.typed + "\r");
    };
    std::string answer;
    console.InputText("0123456789", answer);
    EXPECT_EQ(answer, c.typed);
    EXPECT_EQ(waitingAt, std::make_pair(13, 1)) << "the cursor waits at the start of the next row";
    EXPECT_EQ(Trimmed(console.screen(), 13), c.row13);
    EXPECT_EQ(console.screen().row(), 14);
    EXPECT_EQ(console.screen().column(), 1);
  }
}

// Enter with the cursor on an earlier row of a long answer: the next row
// follows the answer's last row, so what comes next does not overwrite it.
TEST(InputText, NextRowFollowsTheLastRowOfTheAnswer) {
  // The prompt takes columns 71 to 76, so four of the 20 letters fit on row 10 and 16 go to row
  // 11. Home puts the cursor back on row 10; a line end counted from there would let "next"
  // overwrite row 11.
  MemoryHost host;
  Console console(host);
  console.Locate(10, 71);
  const std::string typed(20, 'w');
  host.Type(typed);
  host.typed.push_back(kHome);
  host.typed.push_back(kEnter);
  std::string answer;
  console.InputText("Name? ", answer);
  console.PrintText("next");
  EXPECT_EQ(answer, typed);
  EXPECT_EQ(console.screen().RowText(10).substr(70), "Name? wwww");
  EXPECT_EQ(Trimmed(console.screen(), 11), std::string(16, 'w'));
  EXPECT_EQ(Trimmed(console.screen(), 12), "next");
}

// Each snapshot is taken before its key is delivered, so it shows the effect of the keys before
// it: Ins is the second key and the insert shape first appears at the third wait.
TEST(EditLine, CursorShownInTheModesShapeOnlyWhileWaiting) {
  MemoryHost host;
  Console console(host);
  const Keys script{"a", kIns, "b", kEnter};
  std::size_t next = 0;
  std::vector<std::pair<bool, CursorShape>> seen;
  host.onWait = [&](MemoryHost& h) {
    seen.emplace_back(console.screen().cursorVisible(), console.screen().cursorShape());
    h.typed.push_back(script.keys.at(next++));
  };
  EXPECT_EQ(EditLine(console), "ab");
  const std::vector<std::pair<bool, CursorShape>> expected{
      {true, CursorShape::kNormal}, {true, CursorShape::kNormal}, {true, CursorShape::kInsert},
      {true, CursorShape::kInsert}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(console.screen().cursorVisible());
}

// 250 characters, then ten more typed together: the ten are one run and do
// not fit, while typed one at a time five of them do.
TEST(EditLine, TypeAheadRunIsRefusedWhole) {
  for (const bool together : {true, false}) {
    SCOPED_TRACE(together ? "typed together" : "typed one at a time");
    MemoryHost host;
    Console console(host);
    host.Type(std::string(250, 'a'));
    if (together) {
      host.onWait = [](MemoryHost& h) {
        if (h.typed.empty()) h.Type("bbbbbbbbbb\r");
      };
    } else {
      TypeOneByOne(host, Keys{"bbbbbbbbbb", kEnter}.keys);
    }
    const std::string_view line = EditLine(console);
    EXPECT_EQ(line, std::string(250, 'a') + (together ? "" : "bbbbb"));
    // Refusing the run as a whole rings once. Typed singly, five characters fill the line from 250
    // to 255 and the other five ring once each.
    EXPECT_EQ(host.bells, together ? 1 : 5);
  }
}

struct BreakCase {
  const char* name;
  Keys keys;
  std::string row12;  // from column 21
};

// The text goes behind the end of the answer, not at the cursor: after Home the cursor stands on
// the c, yet the row reads "cd*Break*".
TEST(EditLine, BreakWritesBreakBehindTheTypedTextAndEnds) {
  const BreakCase cases[] = {
      {"ctrl-c after c", {"c", kCtrlC}, std::string(kColourPrompt) + "c*Break*"},
      {"ctrl-break after c", {"c", Key::Break()}, std::string(kColourPrompt) + "c*Break*"},
      {"ctrl-c from the start of the line", {"cd", kHome, kCtrlC}, std::string(kColourPrompt) + "cd*Break*"},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    Console console(host);
    std::vector<Key> keys = c.keys.keys;
    keys.push_back(Key::Char('k'));  // for the end pause
    // Typed one at a time so that the final k is not yet waiting when the break comes, but arrives
    // when the end pause asks for a key.
    TypeOneByOne(host, keys);
    const int status = console.Run([](Console& con) {
      con.Locate(12, 21);
      std::string answer;
      con.InputText(kColourPrompt, answer);
      ADD_FAILURE() << "the entry returned";
    });
    EXPECT_EQ(status, exit_status::kBreak);
    EXPECT_EQ(console.screen().RowText(12).substr(20, c.row12.size()), c.row12);
    EXPECT_EQ(Trimmed(console.screen(), 13), "Hit any key to return to system");
    // Nothing is left over, so the pause did take the k.
    EXPECT_TRUE(host.typed.empty());
  }
}

// 85 characters from column 1 leave five on row 4, and Home returns the cursor to row 3. Row 4
// must keep just those five, while the transcript has the break text directly behind the answer.
TEST(EditLine, BreakOnALongAnswerLandsAfterItsLastRow) {
  MemoryHost host;
  host.stdoutTerminal = false;  // no end pause
  Console console(host);
  host.Type(std::string(85, 'x'));
  host.typed.push_back(kHome);
  host.typed.push_back(kCtrlC);
  const int status = console.Run([](Console& con) {
    con.Locate(3, 1);
    (void)EditLine(con);
  });
  EXPECT_EQ(status, exit_status::kBreak);
  EXPECT_EQ(Trimmed(console.screen(), 4), "xxxxx");
  EXPECT_EQ(host.stdoutBytes, std::string(85, 'x') + "*Break*");
}

// Shared by two tests that read answers differently: one compares them with what InputText stores,
// the other with what the transcript shows behind each prompt, which can include a bell.
struct RedirectedCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> answers;
  std::string later = "";  // arrives only once the program waits for it, as from a pipe
};

// Bytes from a file go through the same editing as keys. In "ab\x02x\r" the control byte takes the
// cursor back to the a, which x then overwrites, giving "xb". A line feed is ignored only right
// after a carriage return, even when the program has to wait for the following line.
TEST(EditLine, RedirectedInputOneKeyPerByte) {
  const RedirectedCase cases[] = {
      {"backspace", "ab\bc\r\n", {"ac"}},
      {"escape erases", "hello\x1bxy\r\n", {"xy"}},
      {"the line feed of CR LF means nothing", "a\r\nb\r\n", {"a", "b"}},
      {"a lone line feed ends the line", "a\nb\n\n", {"a", "b", ""}},
      {"other control bytes by the key table", "ab\x02x\r", {"xb"}},
      {"two lines", "yes\r\nno\r\n", {"yes", "no"}},
      {"the next line arrives after a CR LF", "a\r\n", {"a", "b"}, "b\r"},
      {"a control character typed by its glyph", "a\x01" "b\r\n", {"a\x01" "b"}},
      {"the longest line", std::string(255, 'x') + "\r\nok\n", {std::string(255, 'x'), "ok"}},
      // Each byte is a key of its own: the 256th is refused by itself.
      {"one character too many", std::string(256, 'x') + "\r\nok\r\n", {std::string(255, 'x'), "ok"}},
  };
  for (const RedirectedCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    host.stdinTerminal = false;
    Console console(host);
    host.Type(c.bytes);
    // The handler owns a copy of the late bytes and empties it after the first wait, so they
    // arrive once; this is why the lambda is mutable.
    host.onWait = [later = c.later](MemoryHost& h) mutable {
      h.Type(later);
      later.clear();
    };
    for (const std::string& expected : c.answers) {
      std::string answer;
      console.InputText("? ", answer);
      EXPECT_EQ(answer, expected);
    }
  }
}

// Where no screen is shown, a line taken whole from the file is not put on
// it, yet the transcript is the one its keys would give. The cases take
// both ways: whole lines, and lines the editor has to take key by key (cut
// by a read, too long, or edited by a control key).
TEST(EditLine, RedirectedTranscriptIsTheSameWhetherTheScreenIsShownOrNot) {
  const RedirectedCase cases[] = {
      {"CR LF, a lone LF, and CR LF again", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"a CR LF cut by the read", "a\r", {"a", "b"}, "\nb\r\n"},
      {"a line cut by the read", "ab", {"abc"}, "c\r\n"},
      {"a control character typed by its glyph", "a\x01" "b\r\n", {"a\x01" "b"}},
      {"a control key that edits", "ab\x02x\r", {"xb"}},
      {"the longest line", std::string(255, 'x') + "\r\n", {std::string(255, 'x')}},
      // The 256th character is refused by itself, with the bell.
      {"one character too many", std::string(256, 'x') + "\n", {"\a" + std::string(255, 'x')}},
  };
  for (const RedirectedCase& c : cases) {
    std::string expected;
    // Every line ends in CR LF in the transcript, whether the input ended it with LF, CR or both.
    for (const std::string& line : c.answers) expected += "? " + line + "\r\n";
    // Both streams are redirected in either round, so only the screen flag can make the
    // transcripts differ.
    for (const bool shown : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (shown ? ", screen shown" : ", no screen"));
      MemoryHost host;
      host.stdinTerminal = false;
      host.stdoutTerminal = false;
      host.screenShown = shown;
      Console console(host);
      host.Type(c.bytes);
      host.onWait = [later = c.later](MemoryHost& h) mutable {
        h.Type(later);
        later.clear();
      };
      std::string answer;
      for (std::size_t i = 0; i < c.answers.size(); ++i) console.InputText("? ", answer);
      EXPECT_EQ(host.stdoutBytes, expected);
    }
  }
}

// Answers from a file still show on the screen as typed ones do: row 24 is
// the scroll area's last, so an answer that passes column 80 scrolls, and so
// does one that ends in it (the cursor never rests past column 80), before
// the line end scrolls once more.
TEST(EditLine, RedirectedAnswerOnTheScreenWrapsAndScrollsAsTyped) {
  struct Case {
    const char* name;
    std::string answer;
    std::string row22, row23;
  };
  const Case cases[] = {
      {"past column 80", "abcdefghijklmnopqrst", std::string(69, ' ') + "? abcdefghi", "jklmnopqrst"},
      {"ending in column 80", "abcdefghi", std::string(69, ' ') + "? abcdefghi", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    host.stdinTerminal = false;
    Console console(host);
    host.Type("first\n" + c.answer + "\n");
    std::string answer;
    console.InputText("? ", answer);  // the file is read from here on
    console.Locate(24, 70);
    console.InputText("? ", answer);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Trimmed(console.screen(), 22), c.row22);
    EXPECT_EQ(Trimmed(console.screen(), 23), c.row23);
    EXPECT_EQ(Trimmed(console.screen(), 24), "");
    EXPECT_EQ(console.screen().row(), 24);
    EXPECT_EQ(console.screen().column(), 1);
  }
}

// Byte 3 in a file breaks just as the key does. Output is still the screen here, so redirected
// input alone is enough to leave out the pause.
TEST(EditLine, RedirectedCtrlCBreaksWithoutThePause) {
  MemoryHost host;
  host.stdinTerminal = false;
  Console console(host);
  host.Type("ab\x03");
  const int status = console.Run([](Console& con) {
    std::string answer;
    con.InputText("? ", answer);
  });
  EXPECT_EQ(status, exit_status::kBreak);
  EXPECT_EQ(Trimmed(console.screen(), 1), "? ab*Break*");
  EXPECT_TRUE(host.sleeps.empty());
}

std::string Hex4(int value) {
  // Four digits and the terminating NUL; snprintf would cut a value above FFFF to its first four
  // digits.
  std::array<char, 5> text{};
  std::snprintf(text.data(), text.size(), "%04X", static_cast<unsigned>(value));
  return text.data();
}

// The first answer is complete, but "34" has no line end when the input runs out. It must not be
// taken as an answer: the run ends with the error as its status, and the report starts on a row of
// its own below the partial text.
TEST(EditLine, RedirectedInputEndingInsideALineIsFatal) {
  for (const bool stdoutRedirected : {false, true}) {
    SCOPED_TRACE(stdoutRedirected ? "to redirected output" : "on the screen");
    MemoryHost host;
    host.stdinTerminal = false;
    host.stdoutTerminal = !stdoutRedirected;
    Console console(host);
    host.Type("12\r");
    host.Type("34");
    int callLine = 0;
    const int status = console.Run([&callLine](Console& con) {
      Console::ModuleScope scope(con, kTestModule);
      std::string answer;
      con.InputText("Miles? ", answer);
      // The assignment and the call must share one source line, since the report gives the line of
      // the call and callLine is what it is compared with.
      callLine = __LINE__; con.InputText("Miles? ", answer);
    });
    EXPECT_EQ(status, error::kInputPastEndOfFile);
    const std::string report =
        "Input past end of file in module KESTROVA at address 0007:" + Hex4(callLine);
    if (stdoutRedirected) {
      EXPECT_EQ(host.stdoutBytes, "Miles? 12\r\nMiles? 34\r\n" + report + "\r\n");
    } else {
      EXPECT_EQ(Trimmed(console.screen(), 2), "Miles? 34");
      EXPECT_EQ(Trimmed(console.screen(), 3), report);
      EXPECT_TRUE(host.stdoutBytes.empty());
    }
    EXPECT_TRUE(host.sleeps.empty()) << "no end pause";
  }
}

// In a batch run the output is gathered, but all of it reaches the host
// before the program waits for input, so that a reader on a pipe sees the
// prompt it is to answer.
TEST(InputText, BatchOutputReachesTheHostBeforeEachWait) {
  MemoryHost host;
  host.stdinTerminal = false;
  host.stdoutTerminal = false;
  Console console(host);
  std::vector<std::string> seen;
  host.onWait = [&seen](MemoryHost& h) {
    seen.push_back(h.stdoutBytes);
    // Only the first wait is answered; the second adds nothing, which ends the input inside the
    // second entry.
    if (seen.size() == 1) h.Type("bob\r");
  };
  (void)console.Run([](Console& con) {
    std::string answer;
    con.InputText("Name? ", answer);
    con.InputText("Age? ", answer);  // the input ends here
  });
  // Stops the test here if a wait is missing, as the lines below index both snapshots.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "Name? ");
  EXPECT_EQ(seen[1], "Name? bob\r\nAge? ");
}

// The transcript holds each answer as it stood at Enter, not its keystrokes: "bo", backspace and
// "ob" appear only as "bob". The refused "a," is kept too, and the row skipped before the redo
// line becomes an empty line.
TEST(InputText, RedirectedOutputShowsEachAnswerAfterItsPrompt) {
  MemoryHost host;
  host.stdoutTerminal = false;
  Console console(host);
  host.Type("a,\r");
  host.Type("bo");
  host.typed.push_back(kBackspace);
  host.Type("ob\r");
  std::string answer;
  console.InputText("Name? ", answer);
  EXPECT_EQ(answer, "bob");
  EXPECT_EQ(host.stdoutBytes, "Name? a,\r\n\r\nRedo from start\r\nName? bob\r\n");
}

}  // namespace
}  // namespace kestrova::console
