// The text screen as a person sees it on a real terminal: glyphs, colours,
// scrolling and the bell, drawn by the real host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/demo.h"

namespace kestrova::testing {
namespace {

TEST(ScreenInATerminal, BoxDrawingCharactersStandInTheirCells) {
  VtermTerminal term(Demo("frame"));
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();

  struct Expected {
    int row;
    int column;
    char32_t glyph;
  };
  constexpr Expected kGlyphs[] = {
      {2, 3, U'\u2554'}, {2, 4, U'\u2550'}, {2, 10, U'\u2557'},  // from codes 0xC9 0xCD 0xBB
      {3, 3, U'\u2551'}, {3, 10, U'\u2551'},                      // 0xBA
      {4, 3, U'\u255F'}, {4, 4, U'\u2500'}, {4, 10, U'\u2562'},  // 0xC7 0xC4 0xB6
      {5, 3, U'\u255A'}, {5, 9, U'\u2550'}, {5, 10, U'\u255D'},  // 0xC8 0xCD 0xBC
  };
  for (const Expected& e : kGlyphs) {
    EXPECT_EQ(term.Cell(e.row, e.column).glyph, e.glyph) << "at " << Position{e.row, e.column};
  }
  EXPECT_EQ(term.TrimmedRow(1), "");
  EXPECT_FALSE(term.CursorVisible());  // hidden while the program polls for a key
  EXPECT_TRUE(term.Cell(3, 5).fg.isDefault);  // white on black in the terminal's own colours
  EXPECT_TRUE(term.Cell(3, 5).bg.isDefault);

  term.SendKeys("x");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  ExpectTerminalRestored(term);
  EXPECT_EQ(term.TrimmedRow(2), "  ╔══════╗");  // the end keeps what was drawn
}

// Cleared in colour, every cell is the PC's yellow on its brown, as each
// kind of terminal shows them.
TEST(ScreenInATerminal, ClearedInYellowOnBrownEveryCellIsYellowOnBrown) {
  for (const PcColourCase& c : kPcColourCases) {
    SCOPED_TRACE(Describe(c));
    LaunchOptions options = Demo("colours");
    options.SetEnv("TERM", c.term);
    if (c.colorterm != nullptr) options.SetEnv("COLORTERM", c.colorterm);
    VtermTerminal term(options);
    const auto wrongCells = [&c](const VtermTerminal& t) {
      std::vector<Position> wrong;
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const CellView cell = t.Cell(row, column);
          // A blank shows no foreground; only its background is seen.
          const bool yellow = Shows(cell.fg, c.yellow) && cell.bold == c.bold;
          const bool right = (yellow || cell.glyph == U' ') && Shows(cell.bg, c.brown) && !cell.blink && !cell.reverse;
          if (!right) wrong.push_back({row, column});
        }
      }
      return wrong;
    };
    // The screen arrives in one update, but it may be read in pieces.
    term.WaitFor([&wrongCells](const VtermTerminal& t) { return !t.TrimmedRow(12).empty() && wrongCells(t).empty(); });
    EXPECT_EQ(term.Row(12).find("Yellow on brown"), 32u) << term.ScreenText();
    const std::vector<Position> wrong = wrongCells(term);
    if (!wrong.empty()) {
      const CellView first = term.Cell(wrong.front().row, wrong.front().column);
      ADD_FAILURE() << wrong.size() << " cells not yellow on brown, the first at " << wrong.front() << ": fg "
                    << first.fg.index << " (" << int{first.fg.red} << "," << int{first.fg.green} << ","
                    << int{first.fg.blue} << ")" << (first.bold ? " bold" : "") << " bg " << first.bg.index << " ("
                    << int{first.bg.red} << "," << int{first.bg.green} << "," << int{first.bg.blue} << ")";
    }

    term.SendKeys("x");
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->IsExit(0)) << *status;
    ExpectTerminalRestored(term);
    EXPECT_TRUE(Shows(term.Cell(12, 1).bg, c.brown)) << "the rows of text keep their colours";
  }
}

// Outside a UTF-8 locale the frame is drawn in plain ASCII, never in bytes
// the terminal would take for other characters.
TEST(ScreenInATerminal, WithoutUtf8TheFrameIsDrawnInAscii) {
  LaunchOptions options = Demo("frame");
  options.SetEnv("LANG", "C");
  VtermTerminal term(options);
  const auto drawn = [](const VtermTerminal& t) {
    return t.Row(3).substr(2, 8).find("Box") == 2 && t.Cell(5, 10).glyph != U' ';
  };
  ASSERT_TRUE(term.WaitFor(drawn)) << term.ScreenText();
  for (int row = 2; row <= 5; ++row) {
    for (int column : {3, 4, 10}) {
      const char32_t glyph = term.Cell(row, column).glyph;
      if (row == 3 && column == 4) continue;  // the blank inside the frame
      EXPECT_TRUE(glyph > U' ' && glyph < 0x7F) << "at " << Position{row, column} << ": U+" << std::hex
                                                << static_cast<unsigned>(glyph);
    }
  }
  const std::string& bytes = term.Received();
  EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }), 0);
  term.SendKeys("x");
  ASSERT_TRUE(term.WaitForExit().has_value());
}

TEST(ScreenInATerminal, ScrollMovesRowsOneTo24AndLeavesRow25) {
  VtermTerminal term(Demo("scroll"));
  // 30 lines printed from row 1: the last 23 stay, and row 24 is the blank
  // row the last scroll brought in.
  const auto rowsRight = [](const VtermTerminal& t) {
    for (int row = 1; row <= 23; ++row) {
      if (t.TrimmedRow(row) != "Line " + std::to_string(row + 7)) return false;
    }
    return t.TrimmedRow(24).empty() && t.TrimmedRow(25) == "Row 25 stays put" && t.Cell(24, 80).bg.index == 19;
  };
  ASSERT_TRUE(term.WaitFor(rowsRight)) << term.ScreenText();

  // White #ffffff on blue #0000aa: of 256 colours, 231 (255, 255, 255) and 19 (0, 0, 175).
  const CellView text = term.Cell(1, 1);
  EXPECT_EQ(text.fg.index, 231);
  EXPECT_EQ(text.bg.index, 19);
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(term.Cell(24, column).bg.index, 19) << "row 24 is blank in the colours of the scroll, column " << column;
    ASSERT_EQ(term.Cell(23, column).bg.index, 19) << "column " << column;
  }
  EXPECT_TRUE(term.Cell(25, 1).bg.isDefault);  // row 25 was written before the colour change
  EXPECT_TRUE(term.Cell(25, 80).bg.isDefault);

  term.SendKeys("x");
  ASSERT_TRUE(term.WaitForExit().has_value());
  ExpectTerminalRestored(term);
}

TEST(ScreenInATerminal, BeepRingsTheTerminalBellOnce) {
  VtermTerminal term(Demo("bell"));
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Bells() > 0 && t.TrimmedRow(1) == "Bell"; }))
      << term.ScreenText();
  term.SendKeys("x");
  ASSERT_TRUE(term.WaitForExit().has_value());
  EXPECT_EQ(term.Bells(), 1);
}

// After the program, a shell goes on writing on the same terminal: lines
// wrap at the right edge again and the whole screen scrolls, row 25 included.
TEST(ScreenInATerminal, TheTerminalWorksNormallyForWhatComesAfter) {
  LaunchOptions options;
  options.path = "/bin/sh";
  options.args = {"-c",
                  R"sh("$0" frame; i=1; while [ $i -le 30 ]; do echo "after $i"; i=$((i+1)); done; printf '%0100d|' 0)sh",
                  KESTROVA_DEMO_PATH};
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();
  term.SendKeys("x");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(term.TrimmedRow(23), "after 30") << term.ScreenText();
  EXPECT_EQ(term.Row(24), std::string(80, '0'));
  EXPECT_EQ(term.TrimmedRow(25), std::string(20, '0') + "|");
  EXPECT_TRUE(term.Cell(25, 1).bg.isDefault);
}

}  // namespace
}  // namespace kestrova::testing
