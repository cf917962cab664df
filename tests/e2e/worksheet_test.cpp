// The worksheet as its users meet it: the real program in a terminal, the
// answers typed with the keys a terminal sends, the panel read cell by cell.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/worksheet_answers.h"

namespace kestrova::testing {
namespace {

std::string Cells(const VtermTerminal& term, int row, int column, int count) {
  // Columns of a row as UTF-8 are not byte offsets; read cell by cell.
  std::string text;
  for (int c = column; c < column + count; ++c) {
    const char32_t glyph = term.Cell(row, c).glyph;
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  return text;
}

TEST(WorksheetInATerminal, EveryFigureInColour) {
  VtermTerminal term(Worksheet());
  AnswerColour(term, "c");
  AnswerAll(term, kEveryFigure.answers);
  ASSERT_TRUE(term.WaitForText(2, "PRESS ANY KEY TO CONTINUE")) << term.ScreenText();

  EXPECT_EQ(term.Cell(1, 5).glyph, U'╔');
  EXPECT_EQ(term.Cell(1, 40).glyph, U'═');
  EXPECT_EQ(term.Cell(1, 73).glyph, U'╗');
  EXPECT_EQ(term.Cell(3, 5).glyph, U'╟');
  EXPECT_EQ(term.Cell(3, 73).glyph, U'╢');
  EXPECT_EQ(term.Cell(22, 5).glyph, U'╚');
  EXPECT_EQ(term.Cell(22, 73).glyph, U'╝');
  for (int row = 4; row <= 21; ++row) {
    EXPECT_EQ(term.Cell(row, 5).glyph, U'║') << row;
    EXPECT_EQ(term.Cell(row, 73).glyph, U'║') << row;
  }
  EXPECT_EQ(Cells(term, 5, 7, 15), "Miles per week:");
  EXPECT_EQ(Cells(term, 10, 42, 20), "Total Fixed Expense.");
  EXPECT_EQ(Cells(term, 2, 28, 25), "PRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(Cells(term, 2, 7, 21), std::string(21, ' ')) << "the title is gone";

  const CellReader reader = [&term](int row, int column, int count) { return Cells(term, row, column, count); };
  ExpectEchoes(kEveryFigure, reader);
  ExpectResults(kEveryFigure, reader);
  for (const Position at : {Position{1, 1}, Position{2, 30}, Position{10, 63}, Position{21, 45}, Position{25, 80}}) {
    EXPECT_TRUE(IsYellowOnBrown(term.Cell(at.row, at.column))) << at;
  }
  EXPECT_FALSE(term.CursorVisible()) << "the cursor is hidden while the program waits for any key";

  term.SendKeys("x");
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 59}))) << term.ScreenText();
  EXPECT_EQ(Cells(term, 12, 20, 39), "Perform another (Y/N Then press enter):");
  term.SendKeys("n");
  term.SendKeys(keys::kEnter);
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->IsExit(0)) << *status;
  EXPECT_EQ(LastDrawnRow(term), 0) << term.ScreenText();
  EXPECT_TRUE(term.Cell(12, 30).bg.isDefault) << "the screen is cleared in white on black, the terminal's colours";
  ExpectTerminalRestored(term);
}

// After C the panel is the PC's yellow on its brown, as each kind of
// terminal shows them.
TEST(WorksheetInATerminal, TheColourScreenIsThePcsYellowOnBrown) {
  for (const PcColourCase& c : kPcColourCases) {
    SCOPED_TRACE(Describe(c));
    LaunchOptions options = Worksheet();
    options.SetEnv("TERM", c.term);
    if (c.colorterm != nullptr) options.SetEnv("COLORTERM", c.colorterm);
    VtermTerminal term(options);
    AnswerColour(term, "c");
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 7 + static_cast<int>(kPrompts[0].size())}))) << term.ScreenText();
    for (const Position at : {Position{5, 7}, Position{2, 27}, Position{1, 5}, Position{4, 7}}) {
      const CellView cell = term.Cell(at.row, at.column);
      EXPECT_TRUE(Shows(cell.fg, c.yellow) && cell.bold == c.bold) << at;
      EXPECT_TRUE(Shows(cell.bg, c.brown)) << at;
    }
    for (const Position at : {Position{1, 1}, Position{12, 40}, Position{25, 80}}) {
      EXPECT_TRUE(Shows(term.Cell(at.row, at.column).bg, c.brown)) << at;
    }
  }
}

TEST(WorksheetInATerminal, MonochromeLeavesTheTerminalsColours) {
  VtermTerminal term(Worksheet());
  AnswerColour(term, "m");
  Answer(term, kPrompts[0], "2000");
  ASSERT_TRUE(term.WaitForText(5, "Miles per week: 2000"));
  for (const Position at : {Position{1, 5}, Position{5, 22}, Position{24, 1}}) {
    const CellView cell = term.Cell(at.row, at.column);
    EXPECT_TRUE(cell.fg.isDefault && cell.bg.isDefault) << at;
  }
}

TEST(WorksheetInATerminal, RefusedFiguresAndTheMileageCheck) {
  VtermTerminal term(Worksheet());
  AnswerColour(term, "c");

  // Miles per week must be more than 0: bell, nothing echoed, asked again.
  for (const char* refused : {"0", "-5"}) {
    const int bells = term.Bells();
    Answer(term, kPrompts[0], refused);
    ASSERT_TRUE(term.WaitFor([&](const VtermTerminal& t) { return t.Bells() > bells; })) << refused;
    EXPECT_EQ(Cells(term, 5, 22, 4), "    ") << refused;
  }
  // Not a number: "Redo from start" below the prompt line, the prompt again below it.
  Answer(term, kPrompts[0], "12abc");
  ASSERT_TRUE(term.WaitForText(6, "Redo from start")) << term.ScreenText();
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({7, 22}))) << term.ScreenText();
  term.SendKeys("3000");
  term.SendKeys(keys::kEnter);
  ASSERT_TRUE(term.WaitForText(5, "Miles per week: 3000"));

  std::vector<std::string> answers(kWorkedExample.begin() + 1, kWorkedExample.begin() + 18);
  for (std::size_t i = 0; i < answers.size(); ++i) Answer(term, kPrompts[i + 1], answers[i]);
  Answer(term, kPrompts[18], "250000");
  const int bells = term.Bells();
  Answer(term, kPrompts[19], "400");
  ASSERT_TRUE(term.WaitForText(4, "Loaded and empty miles do not equal miles per week (press any key)"));
  ASSERT_TRUE(term.WaitFor([&](const VtermTerminal& t) { return t.Bells() > bells; }));
  term.SendKeys(" ");
  Answer(term, kPrompts[18], "2500");
  Answer(term, kPrompts[19], "500");
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 7 + static_cast<int>(kPrompts[20].size())}))) << term.ScreenText();
  EXPECT_EQ(Cells(term, 13, 60, 8), " 2500 0 ") << "the shorter value leaves the end of the earlier one";
  EXPECT_EQ(Cells(term, 14, 59, 5), " 500 ");
}

TEST(WorksheetInATerminal, QuestionsRefuseEmptyAndTwoLetterAnswers) {
  VtermTerminal term(Worksheet());
  for (const char* refused : {"", "cm"}) {
    const int bells = term.Bells();
    AnswerColour(term, refused);
    ASSERT_TRUE(term.WaitFor([&](const VtermTerminal& t) { return t.Bells() > bells; })) << refused;
  }
  {
    // Refused answers typed ahead in one go ring once each.
    const int bells = term.Bells();
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 64}))) << term.ScreenText();
    term.SendKeys("x\rx\r");
    EXPECT_TRUE(term.WaitFor([&](const VtermTerminal& t) { return t.Bells() >= bells + 2; }))
        << term.Bells() - bells << " bell(s)";
  }
  AnswerColour(term, "C");
  AnswerAll(term, kWorkedExample);
  ASSERT_TRUE(term.WaitForText(2, "PRESS ANY KEY TO CONTINUE"));
  term.SendKeys("x");
  const int bells = term.Bells();
  for (const char* refused : {"", "yn"}) {
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 59}))) << term.ScreenText();
    term.SendKeys(refused);
    term.SendKeys(keys::kEnter);
  }
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 59})));
  EXPECT_EQ(term.Bells(), bells) << "the another-run question asks again without the bell";
  term.SendKeys("Y\r");
  AnswerColour(term, "m");
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 7 + static_cast<int>(kPrompts[0].size())})));
  EXPECT_TRUE(IsYellowOnBrown(term.Cell(5, 22))) << "monochrome keeps the colours in force";
}

TEST(WorksheetInATerminal, OverflowInTheYearlyResultsEndsWithItsReport) {
  VtermTerminal term(Worksheet());
  AnswerColour(term, "c");
  auto answers = kWorkedExample;
  answers[0] = "1E+37";
  answers[18] = "1E+37";
  answers[19] = "0";
  AnswerAll(term, answers);
  ASSERT_TRUE(term.WaitForText(8, "Hit any key to return to system")) << term.ScreenText();
  EXPECT_EQ(Cells(term, 5, 22, 7), " 1E+37 ");
  EXPECT_EQ(Cells(term, 6, 1, 44), "Overflow in module DOMATH   at address 0004:");
  EXPECT_EQ(Cells(term, 17, 31, 3), "   ") << "no result is printed";
  const auto status = PressUntilExit(term);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->IsExit(6)) << *status;
  ExpectTerminalRestored(term);
}

TEST(WorksheetInATerminal, OverflowInTheMileageSum) {
  VtermTerminal term(Worksheet());
  AnswerColour(term, "c");
  auto answers = kWorkedExample;
  answers[18] = "3E+38";
  answers[19] = "3E+38";
  AnswerAll(term, std::vector<std::string>(answers.begin(), answers.begin() + 20));
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.ScreenText();
  EXPECT_NE(term.ScreenText().find("Overflow in module INPUTNUM at address 0003:"), std::string::npos)
      << term.ScreenText();
  const auto status = PressUntilExit(term);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->IsExit(6)) << *status;
}

// After "N" the screen is cleared with the cursor at row 1, column 1: the
// shell's next line is row 1.
TEST(WorksheetInATerminal, TheShellsNextLineAfterTheEndIsRowOne) {
  VtermTerminal term(InteractiveShell());
  ASSERT_TRUE(term.WaitForText(1, "$ ")) << term.ScreenText();
  term.SendKeys(std::string(KESTROVA_PROGRAM_PATH) + "\r");
  AnswerColour(term, "c");
  AnswerAll(term, kWorkedExample);
  ASSERT_TRUE(term.WaitForText(2, "PRESS ANY KEY TO CONTINUE")) << term.ScreenText();
  term.SendKeys("x");
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 59}))) << term.ScreenText();
  term.SendKeys("N\r");
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.TrimmedRow(1) == "$"; })) << term.ScreenText();
  EXPECT_EQ(term.Cursor(), (Position{1, 3}));
  EXPECT_EQ(LastDrawnRow(term), 1) << term.ScreenText();
  ExpectTerminalRestored(term);
  term.SendKeys("exit\r");
  EXPECT_TRUE(term.WaitForExit().has_value());
}

// Where a user's shell goes on after each ending: on the row after the last
// row that holds the program's text, without scrolling the panel away, and
// from there down in the terminal's own colours; the rows above keep theirs.
void ExpectTheShellsLineRightAfterTheText(int rows, int columns) {
  struct Case {
    const char* name;
    std::function<void(VtermTerminal&)> end;  // from the shell's command to the ending
    int shellRow;
    bool brownAbove;  // row 1 stays brown
    int keptRow;      // a row that must still show `kept` where it was drawn
    std::string_view kept;
  };
  const auto breakKey = std::string(1, keys::Ctrl('C'));
  const Case cases[] = {
      // Row 12 the question and *Break*, row 13 the end pause.
      {"a break at the colour question after a colour analysis",
       [&breakKey](VtermTerminal& t) {
         AnswerColour(t, "c");
         AnswerAll(t, kWorkedExample);
         ASSERT_TRUE(t.WaitForText(2, "PRESS ANY KEY TO CONTINUE")) << t.ScreenText();
         t.SendKeys("x");
         ASSERT_TRUE(t.WaitFor(EditorWaitsAt({12, 59}))) << t.ScreenText();
         t.SendKeys("y\r");
         ASSERT_TRUE(t.WaitFor(EditorWaitsAt({12, 64}))) << t.ScreenText();
         t.SendKeys(breakKey);
         ASSERT_TRUE(t.WaitForText(13, "Hit any key to return to system")) << t.ScreenText();
       },
       14, true, 12, "                    Color or Monochrome?"},
      // The panel's text ends with the line below its frame, row 23.
      {"a break on the panel",
       [&breakKey](VtermTerminal& t) {
         AnswerColour(t, "c");
         ASSERT_TRUE(t.WaitFor(EditorWaitsAt({4, 7 + static_cast<int>(kPrompts[0].size())}))) << t.ScreenText();
         t.SendKeys(breakKey);
         ASSERT_TRUE(t.WaitForText(5, "Hit any key to return to system")) << t.ScreenText();
       },
       24, true, 1, "    ╔═══"},
      {"an error report",
       [](VtermTerminal& t) {
         AnswerColour(t, "c");
         auto answers = kWorkedExample;
         answers[0] = "1E+37";
         answers[18] = "1E+37";
         answers[19] = "0";
         AnswerAll(t, answers);
         ASSERT_TRUE(t.WaitForText(8, "Hit any key to return to system")) << t.ScreenText();
       },
       24, true, 6, "Overflow in module DOMATH"},
      {"N",
       [](VtermTerminal& t) {
         AnswerColour(t, "c");
         AnswerAll(t, kWorkedExample);
         ASSERT_TRUE(t.WaitForText(2, "PRESS ANY KEY TO CONTINUE")) << t.ScreenText();
         t.SendKeys("x");
         ASSERT_TRUE(t.WaitFor(EditorWaitsAt({12, 59}))) << t.ScreenText();
         t.SendKeys("n\r");
       },
       1, false, 1, ""},
  };
  {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << columns << "x" << rows);
      LaunchOptions options = InteractiveShell();
      options.rows = rows;
      options.columns = columns;
      VtermTerminal term(options);
      ASSERT_TRUE(term.WaitForText(1, "$ ")) << term.ScreenText();
      term.SendKeys(std::string(KESTROVA_PROGRAM_PATH) + "\r");
      c.end(term);
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
      // The end pause drops the keys of its first moments; blanks typed
      // after it reach the shell and show nothing.
      const auto prompted = [&c](const VtermTerminal& t) {
        return t.TrimmedRow(c.shellRow) == "$" && t.Cursor().row == c.shellRow;
      };
      bool shown = false;
      for (int tries = 0; tries < 12 && !shown; ++tries) {
        if (c.shellRow != 1) term.SendKeys(" ");
        shown = term.WaitFor(prompted, std::chrono::milliseconds(250));
      }
      ASSERT_TRUE(shown) << term.ScreenText();
      if (c.shellRow > 1) {
        EXPECT_NE(term.TrimmedRow(c.shellRow - 1), "") << "right after the text\n" << term.ScreenText();
      }
      EXPECT_TRUE(term.Row(c.keptRow).starts_with(c.kept)) << "nothing scrolled away\n" << term.ScreenText();
      if (c.brownAbove) {
        EXPECT_TRUE(Shows(term.Cell(1, 1).bg, kBrown256));
        EXPECT_TRUE(Shows(term.Cell(c.shellRow - 1, 80).bg, kBrown256));
      }
      for (int row = c.shellRow; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
          ASSERT_TRUE(term.Cell(row, column).bg.isDefault) << "in the default colours from the shell's line down: "
                                                           << Position{row, column};
        }
      }
      term.SendKeys("exit\r");
      EXPECT_TRUE(term.WaitForExit().has_value());
    }
  }
}

TEST(WorksheetInATerminal, TheShellsLineComesRightAfterTheProgramsText) { ExpectTheShellsLineRightAfterTheText(25, 80); }

// A larger window was cleared in brown whole; from the shell's line down it
// is in the terminal's colours again, beyond the 80 columns and 25 rows too.
TEST(WorksheetInATerminal, TheShellsLineComesRightAfterTheProgramsTextInALargerWindow) {
  ExpectTheShellsLineRightAfterTheText(40, 120);
}

// An earlier program left the terminal in insert mode (which would push row
// 4's right frame along as the prompt is written) or in origin mode (which
// would put the function-key line on row 24): the panel is drawn right.
TEST(WorksheetInATerminal, ModesLeftOnByAnEarlierProgramDoNoHarm) {
  for (const char* left : {"\\033[4h", "\\033[?6h", "\\033[4h\\033[?6h"}) {
    SCOPED_TRACE(left);
    LaunchOptions options;
    options.path = "/bin/sh";
    options.args = {"-c", std::string("printf '") + left + "'; exec \"$0\"", KESTROVA_PROGRAM_PATH};
    VtermTerminal term(options);
    AnswerColour(term, "c");
    Answer(term, kPrompts[0], "2000");
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 7 + static_cast<int>(kPrompts[1].size())}))) << term.ScreenText();
    EXPECT_EQ(term.Cell(4, 73).glyph, U'║') << term.ScreenText();
    EXPECT_EQ(term.Cell(4, 76).glyph, U' ');
    EXPECT_EQ(Cells(term, 5, 22, 6), " 2000 ");
    term.SendKeys(std::string(1, keys::Ctrl('T')));
    ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Row(25).starts_with("1       2"); }))
        << term.ScreenText();
    EXPECT_EQ(term.TrimmedRow(24), "") << term.ScreenText();
    EXPECT_TRUE(term.Row(23).starts_with("    Yearly costs")) << term.ScreenText();
  }
}

// A terminal that erases in the current background gets erases, one that is
// not known to gets written blanks; the screens look the same.
TEST(WorksheetInATerminal, ErasingInColourShowsTheSameScreens) {
  struct Stage {
    const char* name;
    std::function<void(VtermTerminal&)> reach;
  };
  const std::vector<Stage> stages = {
      {"the panel and the first prompt",
       [](VtermTerminal& t) {
         AnswerColour(t, "c");
         ASSERT_TRUE(t.WaitFor(EditorWaitsAt({4, 7 + static_cast<int>(kPrompts[0].size())}))) << t.ScreenText();
       }},
      {"the results",
       [](VtermTerminal& t) {
         AnswerAll(t, kWorkedExample);
         ASSERT_TRUE(t.WaitForText(2, "PRESS ANY KEY TO CONTINUE")) << t.ScreenText();
       }},
      {"the another-run question",
       [](VtermTerminal& t) {
         t.SendKeys("x");
         ASSERT_TRUE(t.WaitFor(EditorWaitsAt({12, 59}))) << t.ScreenText();
       }},
  };
  LaunchOptions erasing = Worksheet();
  erasing.SetEnv("TERM", "xterm-256color");
  LaunchOptions writing = Worksheet();
  writing.SetEnv("TERM", "screen-256color");  // GNU screen: the same colours, no erase in colour
  VtermTerminal a(erasing);
  VtermTerminal b(writing);
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    stage.reach(a);
    stage.reach(b);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const CellView x = a.Cell(row, column);
        const CellView y = b.Cell(row, column);
        ASSERT_EQ(x.glyph, y.glyph) << row << "," << column;
        ASSERT_TRUE(x.bg.isDefault == y.bg.isDefault && x.bg.index == y.bg.index) << row << "," << column;
        if (x.glyph == U' ') continue;  // a blank shows only its background
        ASSERT_TRUE(x.fg.isDefault == y.fg.isDefault && x.fg.index == y.fg.index && x.bold == y.bold &&
                    x.blink == y.blink)
            << row << "," << column;
      }
    }
    EXPECT_LT(a.Received().size(), b.Received().size());
  }
}

}  // namespace
}  // namespace kestrova::testing
