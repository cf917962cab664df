/*
 * Drives a Screen held in memory, with no host or terminal, and reads back its cells, cursor,
 * colours and scroll record. Rows and columns count from 1 on a grid of 25 by 80, while offsets
 * into the string from RowText count from 0. Two ways of writing are compared: WriteText and
 * NewLine use the current colours and scroll rows 1 to 24, while Teletype keeps each cell's
 * colours and scrolls row 25 too. Tests build their own Screen, so no state passes between them,
 * but steps within a test build on the cursor and colours left before.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/errors.h"

namespace kestrova::console {
namespace {

// Leading blanks stay, so the column of the text still counts. On a blank row the search gives
// npos, and npos + 1 wraps to 0, so the whole row is erased and "" comes back.
std::string Trimmed(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Gives the number of the RuntimeError raised, or 0 when the operation returns normally. An
// exception of another type passes through and fails the test.
int RaisedBy(auto&& operation) {
  try {
    operation();
  } catch (const RuntimeError& raised) {
    return raised.number();
  }
  return 0;
}

TEST(Screen, FitRuleAndTheEndOfTheRow) {
  struct Case {
    int startColumn;
    int length;
    bool newRowFirst;
  };
  // Text fits when start + length - 1 is at most 80: 72 + 9 - 1 = 80 stays, 73 + 9 - 1 = 81 moves.
  // From column 1 even 81 characters stay, since a new row would offer no more room.
  for (const Case& c : {Case{1, 80, false}, Case{1, 81, false}, Case{5, 69, false}, Case{72, 9, false},
                        Case{73, 9, true}, Case{80, 1, false}, Case{80, 2, true}}) {
    Screen screen;
    screen.ClearScreen();
    screen.Locate(3, c.startColumn);
    EXPECT_EQ(screen.NeedsNewRowFor(c.length), c.newRowFirst) << c.startColumn << " " << c.length;
  }
  Screen screen;
  screen.Locate(3, 80);
  screen.WriteText("x");
  EXPECT_EQ(screen.column(), kPastEnd);
  EXPECT_TRUE(screen.NeedsNewRowFor(1)) << "no room is left in column 81";
}

TEST(Screen, TextEndingInColumn80LeavesThePastEndColumnAndNoEmptyRow) {
  Screen screen;
  screen.ClearScreen();
  screen.Locate(5, 72);
  // Nine characters from column 72 end exactly in column 80. The wrap is held back until more
  // output comes, so the NewLine below goes to row 6 and not to row 7.
  screen.WriteText(" 1234567 ");
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.column(), kPastEnd);
  screen.NewLine();
  EXPECT_EQ(screen.row(), 6);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(Trimmed(screen, 5), std::string(71, ' ') + " 1234567");
}

TEST(Screen, WriteTextWrapsAfterColumn80) {
  Screen screen;
  screen.ClearScreen();
  screen.Locate(2, 78);
  screen.WriteText("abcde");
  // Offset 77 is column 78: three characters fill columns 78 to 80 and the other two wrap.
  EXPECT_EQ(screen.RowText(2).substr(77), "abc");
  EXPECT_EQ(Trimmed(screen, 3), "de");
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 3);

  screen.Locate(10, 1);
  screen.WriteText(std::string(85, 'z'));
  EXPECT_EQ(Trimmed(screen, 10), std::string(80, 'z'));
  EXPECT_EQ(Trimmed(screen, 11), std::string(5, 'z'));
}

TEST(Screen, NewLineScrollsRowsOneTo24AndLeavesRow25) {
  Screen screen;
  screen.SetColor(14, 6, 6);
  screen.ClearScreen();
  screen.Locate(25, 1);
  screen.WriteText("bottom");
  screen.Locate(1, 1);
  screen.WriteText("first");
  screen.Locate(2, 1);
  screen.WriteText("second");

  screen.Locate(23, 1);
  screen.NewLine();
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.scrollSerial(), 0u) << "row 23 to 24 does not scroll";

  // On row 24 the cursor stays and the text moves: "first" is lost off the top and "second" takes
  // row 1.
  screen.NewLine();
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.scrollSerial(), 1u);
  EXPECT_EQ(screen.scrollBottom(1), 24);
  EXPECT_EQ(Trimmed(screen, 1), "second");
  EXPECT_EQ(Trimmed(screen, 24), "");
  // 110 is background 6 * 16 + foreground 14.
  EXPECT_EQ(screen.At(24, 40).attr, 110) << "the new row takes the current colours";
  EXPECT_EQ(Trimmed(screen, 25), "bottom");

  // From row 25 the new row is row 24, after a scroll; row 25 keeps its text.
  screen.Locate(25, 10);
  screen.NewLine();
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(Trimmed(screen, 25), "bottom");
  EXPECT_EQ(screen.scrollSerial(), 2u);
}

TEST(Screen, LocateRanges) {
  Screen screen;
  screen.Locate(25, 80);
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 80);
  for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, 1}, {1, 256}, {256, 1}}) {
    EXPECT_EQ(RaisedBy([&] { screen.Locate(row, column); }), error::kIllegalFunctionCall) << row << "," << column;
    EXPECT_EQ(screen.row(), 25) << "a refused Locate changes nothing";
  }
  // With the line on, row 24 is the last row Locate accepts; the closing call would fail the test
  // by throwing if it were refused too.
  screen.SetFunctionKeyLine(true);
  EXPECT_EQ(RaisedBy([&] { screen.Locate(25, 1); }), error::kIllegalFunctionCall)
      << "row 25 belongs to the function-key line while it is on";
  screen.Locate(24, 1);
}

TEST(Screen, SetColorRangesAndTheAttribute) {
  struct Case {
    int foreground, background, border;
    int attribute;  // -1: refused
  };
  // Foregrounds 16 to 31 are 0 to 15 with bit 0x80 added: 31 gives 15 + 128 = 143. Only the low
  // three bits of the background count, so 9 acts as 1 and gives 0x17.
  for (const Case& c : {Case{14, 6, 6, 110}, Case{7, 0, 0, 7}, Case{31, 0, 0, 143}, Case{7, 9, 0, 0x17},
                        Case{16, 15, 15, 0xF0}, Case{32, 0, 0, -1}, Case{7, 16, 0, -1}, Case{7, 0, 16, -1},
                        Case{-1, 0, 0, -1}, Case{300, 0, 0, -1}}) {
    Screen screen;
    // Starting colours that differ from the defaults show whether a refused call changed any of
    // them before it raised.
    screen.SetColor(2, 1, 3);
    const int raised = RaisedBy([&] { screen.SetColor(c.foreground, c.background, c.border); });
    if (c.attribute < 0) {
      EXPECT_EQ(raised, error::kIllegalFunctionCall);
      EXPECT_EQ(screen.attribute(), TextAttribute(2, 1));
      EXPECT_EQ(screen.border(), 3);
    } else {
      EXPECT_EQ(raised, 0);
      EXPECT_EQ(screen.attribute(), c.attribute) << c.foreground << "," << c.background;
    }
  }
}

TEST(Screen, ClearScreenFillsEveryCellInTheCurrentColours) {
  Screen screen;
  screen.WriteText("old");
  screen.SetColor(14, 6, 6);
  screen.ClearScreen();
  // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
  for (const Cell& cell : screen.grid()) EXPECT_EQ(cell, (Cell{' ', 110}));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_FALSE(screen.cursorVisible());
}

TEST(Screen, SetTextModeOnAColourDisplayChangesNothing) {
  Screen screen;
  screen.SetColor(14, 6, 6);
  screen.Locate(7, 9);
  screen.WriteText("kept");
  // A full copy serves as the reference for comparing all cells after the switch.
  const Screen before = screen;
  screen.SetTextMode(0);
  EXPECT_EQ(screen.grid(), before.grid());
  EXPECT_EQ(screen.attribute(), 110);
  EXPECT_EQ(screen.column(), 13);
  EXPECT_EQ(RaisedBy([&] { screen.SetTextMode(1); }), error::kIllegalFunctionCall);

  // A display that started without colour is reset by the switch.
  screen.SetColourEnabled(false);
  screen.SetTextMode(0);
  EXPECT_EQ(screen.attribute(), 7);
  EXPECT_EQ(screen.foreground(), 7);
  EXPECT_EQ(Trimmed(screen, 7), "");
  EXPECT_EQ(screen.row(), 1);
  // From then on the display has colour: the next switch changes nothing.
  screen.SetColor(14, 6, 6);
  screen.WriteText("kept");
  const Screen switched = screen;
  screen.SetTextMode(0);
  EXPECT_EQ(screen.grid(), switched.grid());
  EXPECT_EQ(screen.attribute(), 110);
}

TEST(Screen, FunctionKeyLine) {
  Screen screen;
  screen.SetColor(14, 6, 6);
  screen.Locate(10, 10);
  screen.SetFunctionKeyLine(true);
  // Ten labels of 8 columns each fill the row, so label 10 starts at 9 * 8 + 1 = 73, the cell
  // checked after the clear.
  EXPECT_EQ(screen.RowText(25),
            "1       2       3       4       5       6       7       8       9       10      ");
  for (int column = 1; column <= kColumns; ++column) {
    EXPECT_EQ(screen.At(25, column).attr, 110) << "column " << column << " in the colours of the moment";
  }
  EXPECT_EQ(screen.row(), 10);
  EXPECT_EQ(screen.column(), 10);
  screen.ClearScreen();
  EXPECT_EQ(screen.At(25, 73).ch, '1') << "a clear draws the line again";
  screen.SetFunctionKeyLine(false);
  EXPECT_EQ(Trimmed(screen, 25), "");
}

TEST(Screen, StepBackCrossesRows) {
  Screen screen;
  screen.Locate(5, 1);
  screen.StepBack();
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 80);
  screen.StepBack();
  EXPECT_EQ(screen.column(), 79);
}

TEST(Screen, TeletypeKeepsCellColoursAndScrollsTheWholeScreen) {
  Screen screen;
  screen.SetColor(14, 6, 6);
  screen.ClearScreen();
  // The cleared cells hold 110 while the current attribute becomes 7, so each later check can tell
  // a cell's own colours from the current ones.
  screen.SetColor(7, 0, 0);
  screen.Locate(25, 1);
  screen.WriteText("row 25");
  screen.Locate(24, 1);
  // The line feed moves from row 24 to row 25 without a scroll, so "Overflow" overwrites "row 25":
  // columns 1 to 6 have attribute 7, columns 7 and 8 still 110.
  screen.Teletype("\r\nOverflow");
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(Trimmed(screen, 25), "Overflow");
  EXPECT_EQ(screen.At(25, 1).attr, 7) << "the cell written by WriteText was white on black";
  EXPECT_EQ(screen.At(25, 8).attr, 110) << "beyond the old text the cells stay brown";

  screen.Locate(1, 1);
  screen.Teletype("x");
  EXPECT_EQ(screen.At(1, 1).attr, 110) << "terminal text keeps the cell's colours";

  screen.Locate(25, 1);
  screen.Teletype("\n");
  EXPECT_EQ(Trimmed(screen, 24), "Overflow") << "a line feed on row 25 scrolls row 25 too";
  // The latest scroll reports 25 as its last row, where a scroll by NewLine reports 24.
  EXPECT_EQ(screen.scrollBottom(screen.scrollSerial()), 25);

  screen.Locate(3, 79);
  screen.Teletype("abc");
  EXPECT_EQ(screen.RowText(3).substr(78), "ab");
  EXPECT_EQ(screen.At(4, 1).ch, 'c');

  // Text that filled a row to its end leaves the cursor past column 80;
  // terminal text goes on at column 1 of the next row.
  screen.Locate(6, 71);
  // Ten characters from column 71 end in column 80, leaving the wrap pending for Teletype to carry
  // out.
  screen.WriteText("0123456789");
  screen.Teletype("*Break*");
  EXPECT_EQ(Trimmed(screen, 7), "*Break*");
  EXPECT_EQ(screen.row(), 7);
  EXPECT_EQ(screen.column(), 8);
}

}  // namespace
}  // namespace kestrova::console
