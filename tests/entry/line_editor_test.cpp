/*
 * Drives a LineEditor with scripted keys and compares its line, index, bells and screen cells with
 * expected values. The editor starts at the console's cursor, so the cursor is placed before an
 * editor is made. Feed takes one key and may hold a typed character back as part of a run; PutRun
 * puts the held run into the line. Tests that call PutRun after each key see characters go in one
 * at a time, while tests that feed several characters first see them go in, or be refused,
 * together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/line_entry.h"
#include "tests/entry/entry_keys.h"

namespace kestrova::console {
namespace {

using namespace entry_test;

// From row 5 the longest line, 255 characters, ends in row 8: three rows of 80 cells and 15 cells
// more. The bench therefore has room for it without scrolling, and row numbers stay fixed.
constexpr int kRow = 5;

// A console whose row 5 is dots, so that the blanks the editor writes can be
// told from cells it never touched, and an editor starting at row 5, column 1.
// Keys come one at a time.
struct Bench {
  Bench() {
    console.Locate(kRow, 1);
    console.WriteText(std::string(kColumns, '.'));
    // Writing 80 dots moves the cursor off column 1, so it is put back before the editor is made
    // and takes its starting cell from it.
    console.Locate(kRow, 1);
    editor.emplace(console);
  }

  // Puts the run after every key, so a typed character is in the line before the next key is
  // handled and no run grows past one character. The editor keeps its state between calls, so a
  // test can set up a line with one script and go on with another.
  LineEditor& Edit(const Keys& script) {
    for (Key key : script.keys) {
      editor->Feed(key);
      editor->PutRun();
    }
    return *editor;
  }

  const Screen& screen() const { return console.screen(); }

  // The order of these members matters: the console is built on the host, and the editor on the
  // console, so each must be declared after what it uses and is destroyed before it.
  MemoryHost host;
  Console console{host};
  // Optional because the editor can be made only after the constructor's body has drawn the dots
  // and placed the cursor.
  std::optional<LineEditor> editor;
};

// The index counts from 0 and may equal the line's length, which means the cursor is behind the
// last character.
struct EditCase {
  const char* name;
  Keys keys;
  std::string line;
  std::size_t index;
  // Only as many cells as this text has are compared, so an empty text leaves the row unchecked.
  std::string row;  // how row 5 begins afterwards
  int bells = 0;
};

TEST(LineEditor, KeyScriptsGiveLineCursorAndScreen) {
  // A line holds at most 255 characters, so this one is full. Keys copies the characters while it
  // is built, so the views of this string in the table are not kept.
  const std::string full(255, 'a');
  // The dot that ends an expected row proves where the editor stopped writing. After "abc" and
  // Backspace the row begins "ab .": column 3 was blanked and column 4 never touched. Tab goes to
  // the next multiple of 8, so from index 5 it gives 3 blanks and from index 8 it gives 8. In
  // overwrite mode those blanks replace characters, as in "a       ij"; in insert mode they push
  // the rest along. Backspace at index 0 takes the character under the cursor, so "abc" becomes
  // "bc".
  const EditCase cases[] = {
      {"typing", {"hello"}, "hello", 5, "hello."},
      {"insert mode", {"abcd", kHome, kRight, kRight, kIns, "x"}, "abxcd", 3, "abxcd."},
      {"overwrite mode", {"abcd", kHome, kRight, kRight, "x"}, "abxd", 3, "abxd."},
      {"overwrite past the end", {"abcd", kLeft, "xyz"}, "abcxyz", 6, "abcxyz."},
      {"backspace inside", {"abc", kBackspace}, "ab", 2, "ab ."},
      {"backspace at index 0", {"abc", kHome, kBackspace}, "bc", 0, "bc ."},
      {"backspace on an empty line", {kBackspace}, "", 0, "."},
      {"del under the cursor", {"abc", kHome, kDel}, "bc", 0, "bc ."},
      {"del at the end", {"abc", kDel}, "abc", 3, "abc."},
      // on the last character
      {"del on the last character", {"abc", kLeft, kDel}, "ab", 2, "ab ."},
      {"backspace on the last character", {"abc", kLeft, kBackspace}, "ac", 1, "ac ."},
      {"right from the last character", {"abc", kLeft, kRight}, "abc", 3, "abc."},
      {"ctrl-right from the last character", {"one two", kLeft, kCtrlRight}, "one two", 7, "one two."},
      {"ctrl-left from the last character", {"one two", kLeft, kCtrlLeft}, "one two", 4, "one two."},
      {"ctrl-end on the last character", {"abc", kLeft, kCtrlEnd}, "ab", 2, "ab ."},
      {"insert before the last character", {"abc", kLeft, kIns, "x"}, "abxc", 3, "abxc."},
      {"overwrite the last character", {"abc", kLeft, "xy"}, "abxy", 4, "abxy."},
      {"tab on the last character", {"abc", kLeft, kTab}, "ab      ", 8, "ab      ."},
      {"del on the last character of a full line", {std::string_view(full), kLeft, kDel}, full.substr(1), 254, ""},
      {"backspace at the end of a full line", {std::string_view(full), kBackspace}, full.substr(1), 254, ""},
      {"right inside", {"ab", kHome, kRight}, "ab", 1, "ab."},
      {"right at the end types a blank", {"ab", kRight}, "ab ", 3, "ab ."},
      {"tab at 5", {"abcde", kTab}, "abcde   ", 8, "abcde   ."},
      {"tab at 8", {"abcdefgh", kTab}, "abcdefgh        ", 16, "abcdefgh        ."},
      {"tab overwrites", {"abcdefghij", kHome, kRight, kTab}, "a       ij", 8, "a       ij."},
      {"tab inserts", {"ab", kHome, kRight, kIns, kTab}, "a       b", 8, "a       b."},
      {"ctrl-left from the w", {"one two", kLeft, kLeft, kCtrlLeft}, "one two", 4, "one two."},
      {"ctrl-left from the t", {"one two", kLeft, kLeft, kLeft, kCtrlLeft}, "one two", 0, "one two."},
      {"ctrl-right from the first o", {"one two", kHome, kCtrlRight}, "one two", 4, "one two."},
      {"ctrl-right from the t", {"one two", kHome, kCtrlRight, kCtrlRight}, "one two", 7, "one two."},
      {"hyphen separates words, right", {"a-b", kHome, kCtrlRight}, "a-b", 2, "a-b."},
      {"hyphen separates words, left", {"a-b", kCtrlLeft, kCtrlLeft}, "a-b", 0, "a-b."},
      {"digits are word characters", {"ab 12", kCtrlLeft}, "ab 12", 3, "ab 12."},
      {"ctrl-b and ctrl-f", {"one two", Ctrl('B'), Ctrl('B'), Ctrl('F')}, "one two", 4, "one two."},
      {"home then end", {"abc", kHome, kEnd}, "abc", 3, "abc."},
      {"ctrl-k and ctrl-n", {"abc", Ctrl('K'), "x", Ctrl('N'), "y"}, "xbcy", 4, "xbcy."},
      {"ctrl-] and ctrl-backslash", {"abc", Ctrl(']'), Ctrl(']'), Ctrl('\\'), "x"}, "abx", 3, "abx."},
      {"esc after hello", {"hello", kEsc}, "", 0, "     ."},
      {"ctrl-u", {"hello", kLeft, Ctrl('U'), "ab"}, "ab", 2, "ab   ."},
      {"ctrl-end", {"hello", kHome, kRight, kRight, kCtrlEnd}, "he", 2, "he   ."},
      {"ctrl-e", {"hello", kLeft, Ctrl('E')}, "hell", 4, "hell ."},
      {"ctrl-j does nothing", {"ab", Key::Char(10)}, "ab", 2, "ab."},
      {"f1 does nothing", {"ab", kF1, Key::Scan(scan::kF12)}, "ab", 2, "ab."},
      {"up beeps", {"ab", kUp}, "ab", 2, "ab.", 1},
      {"other keys that beep",
       {Key::Scan(scan::kPgDn), Key::Scan(45), Key::Scan(scan::kAltF12), Key::Scan(scan::kShiftF1), Ctrl('G'),
        Ctrl('L'), Key::Char(30), Key::Char(31), Key::Scan(scan::kCtrl2), Key::Scan(scan::kShiftTab)},
       "", 0, ".", 10},
      {"control characters typed as glyphs", {Ctrl('A'), Ctrl('Z'), Ctrl('Q')}, "\x01\x1a\x11", 3, "\x01\x1a\x11."},
      {"code 253, code 0 and unlisted keys ignored",
       {"a", Key::Char(253), Key::Char(0), Key::Unlisted(), Key::Scan(141), "b"}, "ab", 2, "ab."},
      {"codes 254 and 255 typed", {Key::Char(254), Key::Char(255)}, "\xfe\xff", 2, "\xfe\xff."},
      {"full line", {std::string_view(full)}, full, 255, ""},
      {"typing at the end of a full line", {std::string_view(full), "b"}, full, 255, "", 1},
      {"tab at the end of a full line", {std::string_view(full), kTab}, full, 255, "", 1},
      {"right at the end of a full line", {std::string_view(full), kRight}, full, 255, "", 1},
      {"overwriting a full line", {std::string_view(full), kHome, "x"}, "x" + full.substr(1), 1, ""},
      {"inserting into a full line", {std::string_view(full), kHome, kIns, "x"}, full, 0, "", 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    // The reference points into the bench, which outlives the checks below.
    const LineEditor& editor = bench.Edit(c.keys);
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(editor.index(), c.index);
    EXPECT_EQ(bench.screen().RowText(kRow).substr(0, c.row.size()), c.row);
    EXPECT_EQ(bench.host.bells, c.bells);
    // The line starts in column 1, so the index alone gives the cell. For index 255, 255 / 80 is 3
    // and 255 % 80 is 15, which is row 8, column 16.
    EXPECT_EQ(bench.screen().row(), kRow + static_cast<int>(c.index) / kColumns);
    EXPECT_EQ(bench.screen().column(), 1 + static_cast<int>(c.index) % kColumns);
  }
}

// Each key pressed in insert mode, on "abc" with the cursor on the b.
TEST(LineEditor, WhichKeysSwitchTheMode) {
  struct ModeCase {
    const char* name;
    Key key;
    bool insertAfter;
  };
  // Moving and erasing to an end of the line drop insert mode, while Backspace, Del, Tab and
  // typing keep it. Control letters stand beside the named key they match, so both ways of
  // pressing it are held to the same result.
  const ModeCase cases[] = {
      {"left", kLeft, false},           {"ctrl-]", Ctrl(']'), false},
      {"right", kRight, false},         {"ctrl-backslash", Ctrl('\\'), false},
      {"ctrl-left", kCtrlLeft, false},  {"ctrl-b", Ctrl('B'), false},
      {"ctrl-right", kCtrlRight, false}, {"ctrl-f", Ctrl('F'), false},
      {"home", kHome, false},           {"ctrl-k", Ctrl('K'), false},
      {"end", kEnd, false},             {"ctrl-n", Ctrl('N'), false},
      {"esc", kEsc, false},             {"ctrl-u", Ctrl('U'), false},
      {"ctrl-end", kCtrlEnd, false},    {"ctrl-e", Ctrl('E'), false},
      {"ctrl-j", Ctrl('J'), false},     {"ins switches back", kIns, false},
      {"ctrl-r switches back", Ctrl('R'), false},
      {"backspace", kBackspace, true},  {"ctrl-h", Ctrl('H'), true},
      {"del", kDel, true},              {"tab", kTab, true},
      {"ctrl-i", Ctrl('I'), true},      {"ctrl-t", Ctrl('T'), true},
      {"f1", kF1, true},                {"up", kUp, true},
      {"typed character", Key::Char('x'), true},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    // Leaves the cursor on the b with insert mode on. The reference stays good for the second Edit
    // below, which works on the same editor, so the mode is read after the tested key.
    const LineEditor& editor = bench.Edit({"abc", kHome, kRight, kIns});
    // Without insert mode on at this point, a key expected to switch it off would pass without
    // doing anything.
    ASSERT_TRUE(editor.insertMode());
    EXPECT_EQ(editor.cursorShape(), CursorShape::kInsert);
    bench.Edit({c.key});
    EXPECT_EQ(editor.insertMode(), c.insertAfter);
  }
}

TEST(LineEditor, EnterAndBreakPassToTheEndAndSwitchToOverwrite) {
  // Paired with the outcomes by position, so a key added here needs its outcome at the same place.
  // Ctrl('M') is 77 - 64 = 13, the same code as Enter.
  const Key endings[] = {kEnter, Ctrl('M'), kCtrlC, Key::Break()};
  const LineEditor::Outcome outcomes[] = {LineEditor::Outcome::kDone, LineEditor::Outcome::kDone,
                                          LineEditor::Outcome::kBreak, LineEditor::Outcome::kBreak};
  for (std::size_t i = 0; i < std::size(endings); ++i) {
    SCOPED_TRACE(i);
    Bench bench;
    bench.Edit({"abc", kHome, kIns});
    // The cursor was sent Home first, so index 3 and column 4 afterwards can come only from the
    // ending key moving it behind "abc".
    EXPECT_EQ(bench.editor->Feed(endings[i]), outcomes[i]);
    EXPECT_EQ(bench.editor->index(), 3u);
    EXPECT_EQ(bench.screen().column(), 4);
    EXPECT_FALSE(bench.editor->insertMode());
  }
}

TEST(LineEditor, WrapsPastColumn80AndStepsBackAcrossRows) {
  MemoryHost host;
  Console console(host);
  // Columns 75 to 80 hold six characters, so "abcdef" stays on row 10 and "ghij" goes to row 11,
  // with the cursor behind it in column 5.
  console.Locate(10, 75);
  LineEditor editor(console);
  for (char c : std::string_view("abcdefghij")) {
    editor.Feed(Key::Char(static_cast<std::uint8_t>(c)));
    editor.PutRun();
  }
  EXPECT_EQ(console.screen().RowText(10).substr(74), "abcdef");
  EXPECT_EQ(Trimmed(console.screen(), 11), "ghij");
  EXPECT_EQ(console.screen().row(), 11);
  EXPECT_EQ(console.screen().column(), 5);

  // Four steps back from index 10 reach index 6, the g in column 1 of row 11. The fifth step must
  // cross to column 80 of row 10, which is index 5.
  for (int i = 0; i < 4; ++i) editor.Feed(kLeft);
  EXPECT_EQ(console.screen().row(), 11);
  EXPECT_EQ(console.screen().column(), 1);
  editor.Feed(kLeft);
  EXPECT_EQ(editor.index(), 5u);
  EXPECT_EQ(console.screen().row(), 10);
  EXPECT_EQ(console.screen().column(), 80);

  // Deleting there pulls the second row's characters back across the row end.
  editor.Feed(kDel);
  // The f is gone, so the g moves up from row 11 into column 80 and "hij" closes up behind it,
  // while the cursor stays where it was.
  EXPECT_EQ(console.screen().RowText(10).substr(74), "abcdeg");
  EXPECT_EQ(Trimmed(console.screen(), 11), "hij");
  EXPECT_EQ(console.screen().row(), 10);
  EXPECT_EQ(console.screen().column(), 80);
}

// Characters typed ahead go in as one run; a run that crosses the row's end
// leaves the cursor, and what is written after it, on the next row.
TEST(LineEditor, ATypedRunAcrossTheRowsEndEndsOnTheNextRow) {
  // The two key lists differ in timing: those in before go in one by one, while the characters in
  // run are held and put together.
  struct RunCase {
    const char* name;
    Keys before;     // each key put on its own
    const char* run;  // typed ahead, put at once
    std::string line;
    int row;
    int column;
    std::string row6;  // how row 6 begins afterwards
  };
  const std::string a75(75, 'a');
  const std::string a78(78, 'a');
  // The final cell follows from the index. In the first case 75 + 9 = 84, so the cursor is in row
  // 6, column 5, and the row holds "ghij", as "bcdef" filled columns 76 to 80. Overwriting from
  // column 78 replaces the last a, giving 77 + 4 = 81 characters with only the e on row 6.
  // Inserting "xyz" at the start also makes 81 characters, but the cursor stays at index 3 on row
  // 5.
  const RunCase cases[] = {
      {"from column 76 to 85", {std::string_view(a75)}, "bcdefghij", a75 + "bcdefghij", 6, 5, "ghij"},
      {"ending at the row's end", {std::string_view(a75)}, "bcdef", a75 + "bcdef", 6, 1, " "},
      {"ending in column 1 of the next row", {std::string_view(a75)}, "bcdefg", a75 + "bcdefg", 6, 2, "g"},
      {"overwriting from column 78", {std::string_view(a78), kLeft}, "bcde", a78.substr(1) + "bcde", 6, 2, "e"},
      {"inserting pushes the tail across", {std::string_view(a78), kHome, kIns}, "xyz", "xyz" + a78, 5, 4, "a"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    bench.Edit(c.before);
    // The longest run here has 9 characters, short of the 16 that would go in by themselves, so
    // nothing is put before PutRun.
    for (char ch : std::string_view(c.run)) bench.editor->Feed(Key::Char(static_cast<std::uint8_t>(ch)));
    bench.editor->PutRun();
    EXPECT_EQ(bench.editor->line(), c.line);
    EXPECT_EQ(bench.screen().row(), c.row);
    EXPECT_EQ(bench.screen().column(), c.column);
    const std::string row5 = bench.screen().RowText(kRow);
    // Each expected line has at least 80 characters, so row 5 must be filled to its end with no
    // dot left.
    EXPECT_EQ(row5, c.line.substr(0, kColumns));
    EXPECT_EQ(bench.screen().RowText(kRow + 1).substr(0, c.row6.size()), c.row6);
    // The next key acts where the cursor is shown.
    bench.editor->Feed(kBackspace);
    // Turns the expected cell back into an index: row 6, column 5 is 80 + 4 = 84, and Backspace
    // must leave 83. This catches an editor whose index and shown cursor disagree.
    EXPECT_EQ(bench.editor->index() + 1, static_cast<std::size_t>((c.row - kRow) * kColumns + c.column - 1));
  }
}

TEST(LineEditor, EscBlanksEveryRowOfTheLineAndReturnsToTheStart) {
  MemoryHost host;
  Console console(host);
  console.Locate(3, 1);
  console.WriteText("Name? ");
  LineEditor editor(console);
  // The line starts in column 7, so 74 characters fill row 3 and the other 26 go on to row 4. Esc
  // must clear both parts but leave the prompt before them.
  for (int i = 0; i < 100; ++i) {
    editor.Feed(Key::Char('z'));
    editor.PutRun();
  }
  editor.Feed(kEsc);
  EXPECT_EQ(Trimmed(console.screen(), 3), "Name?");
  EXPECT_EQ(Trimmed(console.screen(), 4), "");
  EXPECT_EQ(console.screen().row(), 3);
  EXPECT_EQ(console.screen().column(), 7);
  EXPECT_EQ(editor.line(), "");
}

// A line that reaches column 80 never leaves the cursor past the row: the cell
// at column 1 of the next row is written, a blank at the end of the line.
TEST(LineEditor, ColumnEightyOneRule) {
  MemoryHost host;
  Console console(host);
  console.Locate(11, 1);
  // Marks the cells of the next row, to show that exactly one of them is overwritten.
  console.WriteText("XXXX");
  console.Locate(10, 76);
  LineEditor editor(console);
  for (char c : std::string_view("abcde")) {
    editor.Feed(Key::Char(static_cast<std::uint8_t>(c)));
    editor.PutRun();
  }
  EXPECT_EQ(console.screen().RowText(10).substr(75), "abcde");
  // The five characters fill columns 76 to 80, and the blank at the end of the line replaces the
  // first X only.
  EXPECT_EQ(Trimmed(console.screen(), 11), " XXX");
  EXPECT_EQ(console.screen().row(), 11);
  EXPECT_EQ(console.screen().column(), 1);

  // From inside the line, End passes to column 80 and lands on the same cell.
  editor.Feed(kHome);
  editor.Feed(kEnd);
  EXPECT_EQ(console.screen().row(), 11);
  EXPECT_EQ(console.screen().column(), 1);
  // Going back onto column 80 and typing over it writes the next row's cell again.
  editor.Feed(kLeft);
  editor.Feed(Key::Char('E'));
  editor.PutRun();
  // The E replaced the e, since the editor is in overwrite mode, and the cursor went on to the
  // next row as it did the first time.
  EXPECT_EQ(console.screen().RowText(10).substr(75), "abcdE");
  EXPECT_EQ(console.screen().row(), 11);
  EXPECT_EQ(console.screen().column(), 1);
}

TEST(LineEditor, ReachingColumn80OfRow24ScrollsAtOnce) {
  MemoryHost host;
  Console console(host);
  console.Locate(1, 1);
  console.WriteText("top");
  console.Locate(24, 71);
  LineEditor editor(console);
  // Taken before typing, so the check below counts only the scrolls that the line causes.
  const auto scrolls = console.screen().scrollSerial();
  for (char c : std::string_view("0123456789")) {
    editor.Feed(Key::Char(static_cast<std::uint8_t>(c)));
    editor.PutRun();
  }
  // Ten characters from column 71 end exactly in column 80. Row 24 is the last that scrolls, so
  // the next cell exists only after one scroll, which takes the text up to row 23.
  EXPECT_EQ(console.screen().scrollSerial(), scrolls + 1);
  EXPECT_EQ(console.screen().RowText(23).substr(70), "0123456789");
  EXPECT_EQ(Trimmed(console.screen(), 24), "");
  EXPECT_EQ(Trimmed(console.screen(), 25), "") << "row 25 never scrolls";
  EXPECT_EQ(console.screen().row(), 24);
  EXPECT_EQ(console.screen().column(), 1);
  // Back across the scrolled row, and the line still ends where it did.
  editor.Feed(kLeft);
  EXPECT_EQ(console.screen().row(), 23);
  EXPECT_EQ(console.screen().column(), 80);
  editor.Feed(kBackspace);
  // Left put the cursor on the 9, so Backspace removes the 8, draws the 9 one cell to the left and
  // blanks column 80. The editor must have moved its starting row up with the scroll to write
  // here.
  EXPECT_EQ(console.screen().RowText(23).substr(70), "012345679 ");
  EXPECT_EQ(console.screen().column(), 79);
}

TEST(LineEditor, FullLineSpansFourRows) {
  MemoryHost host;
  Console console(host);
  console.Locate(2, 1);
  LineEditor editor(console);
  // Five more than fit: each of the last five is refused with a bell of its own. The 255 kept fill
  // rows 2 to 4 and 15 cells of row 5.
  for (int i = 0; i < 260; ++i) {
    editor.Feed(Key::Char('a'));
    editor.PutRun();
  }
  EXPECT_EQ(editor.line().size(), 255u);
  EXPECT_EQ(host.bells, 5);
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(Trimmed(console.screen(), row), std::string(80, 'a'));
  EXPECT_EQ(Trimmed(console.screen(), 5), std::string(15, 'a'));
  EXPECT_EQ(console.screen().row(), 5);
  EXPECT_EQ(console.screen().column(), 16);
}

TEST(LineEditor, CtrlTTogglesTheFunctionKeyLineAndLeavesTheCursor) {
  MemoryHost host;
  Console console(host);
  console.Locate(7, 4);
  LineEditor editor(console);
  // No PutRun follows, so the q is still held when Ctrl-T comes. Column 5 after the first Ctrl-T
  // shows that the key puts the held run before it acts.
  editor.Feed(Key::Char('q'));
  editor.Feed(Ctrl('T'));
  const std::string row25 = console.screen().RowText(25);
  // Each label takes 8 columns, so the tenth begins at offset 9 * 8 = 72.
  EXPECT_EQ(row25.substr(0, 2), "1 ");
  EXPECT_EQ(row25.substr(8, 2), "2 ");
  EXPECT_EQ(row25.substr(72, 3), "10 ");
  EXPECT_TRUE(console.screen().functionKeyLine());
  EXPECT_EQ(console.screen().row(), 7);
  EXPECT_EQ(console.screen().column(), 5);
  editor.Feed(Ctrl('T'));
  EXPECT_EQ(Trimmed(console.screen(), 25), "");
  EXPECT_FALSE(console.screen().functionKeyLine());
  EXPECT_EQ(editor.line(), "q");
  EXPECT_EQ(console.screen().column(), 5);
}

// Typed characters that arrive together go in as one run; a run that does
// not fit is refused whole.
TEST(LineEditor, TypedRunGoesInWhole) {
  Bench bench;
  // The temporary string lives to the end of this statement, and Keys has copied its characters by
  // then.
  bench.Edit({std::string_view(std::string(250, 'a'))});
  for (char c : std::string_view("bcdefghij")) bench.editor->Feed(Key::Char(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(bench.editor->line().size(), 250u) << "nothing goes in before the run is put";
  bench.editor->PutRun();
  // 250 + 9 is 259, over the limit of 255. Five of the nine would fit, yet none goes in, and the
  // bell sounds once for the run, not once for each character.
  EXPECT_EQ(bench.editor->line(), std::string(250, 'a'));
  EXPECT_EQ(bench.host.bells, 1);

  // In insert mode the run moves the rest of the line once.
  Bench second;
  second.Edit({"abcd", kHome, kRight, kIns});
  for (char c : std::string_view("xyz")) second.editor->Feed(Key::Char(static_cast<std::uint8_t>(c)));
  // End must put the held "xyz" at index 1 before it moves. It then goes to index 7 and switches
  // insert mode off.
  second.editor->Feed(kEnd);
  EXPECT_EQ(second.editor->line(), "axyzbcd");
  EXPECT_EQ(second.editor->index(), 7u);
  EXPECT_FALSE(second.editor->insertMode());
}

TEST(LineEditor, SixteenCharactersMakeAFullRun) {
  Bench bench;
  // Fifteen characters stay held and the line is still empty. The sixteenth puts the whole run
  // without a call of PutRun, so the cursor moves from column 1 to 17.
  for (int i = 0; i < 15; ++i) bench.editor->Feed(Key::Char('k'));
  EXPECT_EQ(bench.editor->line(), "");
  bench.editor->Feed(Key::Char('k'));
  EXPECT_EQ(bench.editor->line(), std::string(16, 'k'));
  EXPECT_EQ(bench.screen().column(), 17);
}

}  // namespace
}  // namespace kestrova::console
