// The worksheet on the in-memory console: what a person would see on the
// panel for typed answers, the checks, the results and the endings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/memory_host.h"
#include "tests/support/worksheet_scenarios.h"
#include "worksheet/modules.h"

namespace kestrova::worksheet {
namespace {

using console::Console;
using testing::kWorkedExample;
using testing::MemoryHost;
using testing::Scenario;

// Runs the whole worksheet program on a console whose host keeps keys and screen in memory, then
// compares screen cells, bells and exit status with what is expected. Keys are queued with Type,
// and console.Run plays the program against them. When the queue runs dry at a question or a
// pause, the host calls onWait, which is the moment to inspect the screen, because an ordinary
// ending blanks it. A callback that queues more keys lets the run go on; one that adds none ends
// it with kTerminalLost. RunToResults wraps this pattern for the pause after the results, while
// Analysis plays a fixed string of keys and keeps the final state.
std::string Answers(const std::vector<std::string>& answers) {
  std::string keys;
  for (const std::string& answer : answers) keys += answer + "\r";
  return keys;
}

// Rows and columns count from 1 as on the panel, while the row's text counts from 0, hence column
// - 1: column 27 starts at offset 26.
std::string Cells(const Console& console, int row, int column, int count) {
  return console.screen().RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
}

TEST(Worksheet, PanelIsDrawnFromRowOneColumnFive) {
  MemoryHost host;
  Console console(host);
  // Foreground 14 on background 6 gives the attribute 6 * 16 + 14 = 110 that is checked below.
  console.SetColor(14, 6, 6);
  DISP(console);
  const console::Screen& screen = console.screen();
  EXPECT_EQ(screen.At(1, 5).ch, 0xC9);
  EXPECT_EQ(screen.At(1, 6).ch, 0xCD);
  EXPECT_EQ(screen.At(1, 73).ch, 0xBB);
  EXPECT_EQ(screen.At(3, 5).ch, 0xC7);
  EXPECT_EQ(screen.At(3, 40).ch, 0xC4);
  EXPECT_EQ(screen.At(3, 73).ch, 0xB6);
  EXPECT_EQ(screen.At(22, 5).ch, 0xC8);
  EXPECT_EQ(screen.At(22, 73).ch, 0xBC);
  // Row 3 is skipped because the divider's joints, checked above, take the place of the plain side
  // bars there.
  for (int row = 2; row <= 21; ++row) {
    if (row == 3) continue;
    EXPECT_EQ(screen.At(row, 5).ch, 0xBA) << row;
    EXPECT_EQ(screen.At(row, 73).ch, 0xBA) << row;
  }
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(console.screen().RowText(row).substr(73), "       ") << "columns 74 to 80 stay blank, row " << row;
  }
  EXPECT_EQ(Cells(console, 2, 27, 25), "JOX Kestrova analysis 1.0");
  EXPECT_EQ(Cells(console, 5, 7, 15), "Miles per week:");
  EXPECT_EQ(Cells(console, 10, 42, 20), "Total Fixed Expense.");
  EXPECT_EQ(Cells(console, 21, 20, 21), "Net Pre-Tax Earnings.");
  // The frame's sides stand in columns 5 and 73, so its inside is columns 6 to 72, which makes 67
  // cells.
  EXPECT_EQ(Cells(console, 4, 6, 67), std::string(67, ' '));
  std::string attribution = console.screen().RowText(23);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the text becomes empty
  // and the size check fails instead of erase throwing.
  attribution.erase(attribution.find_last_not_of(' ') + 1);
  EXPECT_GT(attribution.size(), 0u);
  EXPECT_LE(attribution.size(), 55u);
  EXPECT_EQ(screen.At(2, 1).attr, 110) << "the leading blanks take the colours in force";
  // The panel's 23 lines each end in CR LF, which leaves the cursor at the start of row 24.
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
}

// Runs the worked example up to the wait after the results and hands the
// console over at that moment.
void RunToResults(const std::vector<std::string>& answers, const std::function<void(Console&)>& look,
                  std::string colour = "c") {
  MemoryHost host;
  Console console(host);
  // No key is queued for the pause after the results, so that is where the queue runs dry and
  // onWait is called.
  host.Type(colour + "\r" + Answers(answers));
  bool looked = false;
  host.onWait = [&](MemoryHost& h) {
    // Only the first wait is inspected, so a later one cannot repeat the checks or queue the
    // closing keys twice.
    if (!looked) {
      looked = true;
      look(console);
      h.Type("x");  // the key after the results
      h.Type("n\r");
    }
  };
  EXPECT_EQ(console.Run([](Console& c) { KESTROVA(c); }), 0);
  // The checks live in the callback, so a run that never waited would otherwise make none of them.
  EXPECT_TRUE(looked);
}

// The reader holds a reference to the console, so it must be used while that console lives; here
// that means inside the look callback.
testing::CellReader ReaderOf(const Console& console) {
  return [&console](int row, int column, int count) { return Cells(console, row, column, count); };
}

TEST(Worksheet, EveryFigureIsEchoedAtItsPlace) {
  for (const Scenario* scenario : {&testing::kWorkedExampleResults, &testing::kEveryFigure}) {
    RunToResults(scenario->answers, [&](Console& console) {
      testing::ExpectEchoes(*scenario, ReaderOf(console));
      // The message takes columns 28 to 52, leaving 22 blanks before it and 20 after it inside the
      // frame, with nothing of the title left.
      EXPECT_EQ(Cells(console, 2, 6, 67), std::string(22, ' ') + "PRESS ANY KEY TO CONTINUE" + std::string(20, ' '));
      EXPECT_EQ(console.screen().At(10, 62).attr, 110);
    });
  }
}

TEST(Worksheet, YearlyResults) {
  std::vector<Scenario> scenarios{testing::kWorkedExampleResults, testing::kEveryFigure};
  scenarios.insert(scenarios.end(), testing::kOrderOfOperations.begin(), testing::kOrderOfOperations.end());
  for (const Scenario& scenario : scenarios) {
    RunToResults(scenario.answers, [&](Console& console) { testing::ExpectResults(scenario, ReaderOf(console)); });
  }
}

TEST(Worksheet, RaisingTheTractorPaymentByOneRaisesTheFixedExpenseByTwelve) {
  auto answers = kWorkedExample;
  // Index 12 is the monthly tractor payment, which DOMATH multiplies by 12. The extra 12 in the
  // fixed expense comes off the net earnings too: 93087 here against 93099 in the mileage test
  // below.
  answers[12] = "1001";
  RunToResults(answers, [](Console& console) {
    EXPECT_EQ(Cells(console, 10, 62, 7), " 21012 ");
    EXPECT_EQ(Cells(console, 21, 43, 7), " 93087 ");
  });
}

}  // namespace
}  // namespace kestrova::worksheet

namespace kestrova::worksheet {
namespace {

// Plays one complete run in its constructor, so a test only reads the outcome. The host is
// declared before the console because members are initialised in that order and the console is
// built on the host. With no onWait set, the keys given must suffice, or the run ends with
// kTerminalLost.
struct Analysis {
  MemoryHost host;
  Console console{host};
  int status = -1;

  explicit Analysis(const std::string& keys, bool stdinTerminal = true) {
    host.stdinTerminal = stdinTerminal;
    host.Type(keys);
    status = console.Run([](Console& c) { KESTROVA(c); });
  }
  std::string Row(int row) const {
    std::string text = console.screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

TEST(Worksheet, TheEndIsACleanScreenInWhiteOnBlack) {
  Analysis run("c\r" + Answers(kWorkedExample) + "x" + "n\r");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.screen().attribute(), 7);
  // ASSERT stops at the first wrong cell, where EXPECT would report each cell of a screen that was
  // not cleared.
  for (const console::Cell& cell : run.console.screen().grid()) ASSERT_EQ(cell, (console::Cell{' ', 7}));
  EXPECT_EQ(run.console.screen().row(), 1);
  EXPECT_EQ(run.console.screen().column(), 1);
}

TEST(Worksheet, MonochromeKeepsTheColours) {
  MemoryHost host;
  Console console(host);
  host.Type("m\r");
  bool looked = false;
  // Adding no key here is deliberate: the run then ends with the kTerminalLost expected below.
  host.onWait = [&](MemoryHost&) {
    if (looked) return;
    looked = true;
    EXPECT_EQ(console.screen().attribute(), 7);
    EXPECT_EQ(console.screen().At(1, 5).ch, 0xC9) << "the panel is up";
    EXPECT_EQ(console.screen().At(1, 5).attr, 7);
  };
  EXPECT_EQ(console.Run([](Console& c) { KESTROVA(c); }), console::exit_status::kTerminalLost);
  EXPECT_TRUE(looked);
}

TEST(Worksheet, ColourQuestionRefusesAnythingElseWithTheBell) {
  for (const char* answer : {"", "CM", "Color", "yes", " x"}) {
    Analysis run(std::string(answer) + "\r" + "c\r");
    // A single bell also shows that the c which follows was accepted. The keys then run out at the
    // first figure, so the panel is still on the screen.
    EXPECT_EQ(run.host.bells, 1) << answer;
    EXPECT_EQ(run.console.screen().At(1, 5).ch, 0xC9) << "then the panel, after c";
  }
}

TEST(Worksheet, AnotherRunQuestionAsksAgainWithoutTheBell) {
  for (const char* answer : {"", "yn", "q"}) {
    // The closing answer is a capital N, so this also checks that either case ends the program.
    Analysis run("c\r" + Answers(kWorkedExample) + "x" + answer + "\r" + "N\r");
    EXPECT_EQ(run.status, 0) << answer;
    EXPECT_EQ(run.host.bells, 0) << answer;
  }
}

TEST(Worksheet, YesLeadsBackToTheColourQuestion) {
  Analysis run("c\r" + Answers(kWorkedExample) + "x" + "y\r" + "m\r");
  EXPECT_EQ(run.status, console::exit_status::kTerminalLost) << "the keys ran out on the panel's first question";
  EXPECT_EQ(run.console.screen().attribute(), 110) << "monochrome after colour keeps yellow on brown";
  EXPECT_EQ(run.console.screen().At(1, 5).ch, 0xC9);
  EXPECT_EQ(Cells(run.console, 4, 7, 22), "Enter miles per week: ");
}

// Miles per week, fuel price and fuel mileage must be greater than 0: any
// other answer brings the bell and the question again on a blanked line,
// with nothing echoed. Every other figure takes 0 or less, is echoed and
// leads to the next question.
TEST(Worksheet, OnlyTheFirstThreeFiguresMustBePositive) {
  struct Case {
    std::size_t question;  // from 0, in the order asked
    const char* answer;
    bool refused;
  };
  // An empty answer is refused like 0. The accepted negative answers are spelled just as the
  // program prints them, such as -.21 without a leading zero, because the expected echo is built
  // from the answer itself.
  const Case cases[] = {
      {0, "0", true},  {0, "-5", true},   {0, "", true},   {1, "0", true},   {1, "-.01", true},
      {2, "0", true},  {2, "-5.3", true}, {3, "0", false}, {3, "-1", false}, {4, "-.21", false},
      {7, "0", false}, {12, "-1000", false}, {17, "0", false}, {22, "-25", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(testing::kPrompts[row.question]) + " [" + row.answer + "]");
    MemoryHost host;
    Console console(host);
    const std::vector<std::string> before(kWorkedExample.begin(), kWorkedExample.begin() + static_cast<long>(row.question));
    // The tested answer is the last key queued, so the first wait comes at the same question if it
    // was refused and at the next one if it was taken.
    host.Type("c\r" + Answers(before) + row.answer + "\r");
    bool looked = false;
    host.onWait = [&](MemoryHost&) {
      if (looked) return;
      looked = true;
      const testing::PanelPlace echo = testing::kEchoPlaces[row.question];
      if (row.refused) {
        EXPECT_EQ(host.bells, 1);
        EXPECT_EQ(Cells(console, echo.row, echo.column, 6), "      ") << "a refused value is not echoed";
        const std::string prompt(testing::kPrompts[row.question]);
        EXPECT_EQ(Cells(console, 4, 7, 66), prompt + std::string(66 - prompt.size(), ' '))
            << "asked again on a blanked line";
      } else {
        EXPECT_EQ(host.bells, 0);
        // the sign's place holds the minus of a negative figure
        const std::string printed = row.answer[0] == '-' ? std::string(row.answer) + " " : testing::Printed(row.answer);
        EXPECT_EQ(Cells(console, echo.row, echo.column, static_cast<int>(printed.size())), printed);
        const std::string next(testing::kPrompts[row.question + 1]);
        EXPECT_EQ(Cells(console, 4, 7, static_cast<int>(next.size())), next);
      }
    };
    console.Run([](Console& c) { KESTROVA(c); });
    EXPECT_TRUE(looked);
  }
}

TEST(Worksheet, NotANumberIsRefusedBelowThePromptLine) {
  MemoryHost host;
  Console console(host);
  host.Type("c\r12abc\r");
  bool looked = false;
  host.onWait = [&](MemoryHost&) {
    if (looked) return;
    looked = true;
    // Text that is no number gets this message from column 1 of row 6 and no bell, unlike a number
    // out of range, which is asked again on row 4 with the bell.
    EXPECT_EQ(Cells(console, 6, 1, 15), "Redo from start");
    EXPECT_EQ(Cells(console, 7, 1, 21), "Enter miles per week:");
    EXPECT_EQ(host.bells, 0);
  };
  console.Run([](Console& c) { KESTROVA(c); });
  EXPECT_TRUE(looked);
}

TEST(Worksheet, MileageCheckFailsOnceThenPasses) {
  auto answers = kWorkedExample;
  // The first 18 answers lead up to the loaded and empty miles, indexes 18 and 19. Those two are
  // typed separately because they are asked again after the check fails.
  std::vector<std::string> firstPart(answers.begin(), answers.begin() + 18);
  std::vector<std::string> rest(answers.begin() + 20, answers.end());
  MemoryHost host;
  Console console(host);
  host.Type("c\r" + Answers(firstPart) + "1400000\r" + "400\r");
  int waits = 0;
  host.onWait = [&](MemoryHost& h) {
    ++waits;
    if (waits == 1) {
      EXPECT_EQ(host.bells, 1);
      EXPECT_EQ(Cells(console, 4, 7, 66), "Loaded and empty miles do not equal miles per week (press any key)");
      EXPECT_EQ(Cells(console, 13, 60, 9), " 1400000 ");
      h.Type("k");
      h.Type("1500\r500\r" + Answers(rest));
    } else if (waits == 2) {
      // The six characters of " 1500 " cover columns 60 to 65, so the last two zeros of 1400000
      // remain in columns 66 and 67.
      EXPECT_EQ(Cells(console, 13, 60, 9), " 1500 00 ") << "a shorter value leaves the end of the earlier one";
      EXPECT_EQ(Cells(console, 21, 43, 7), " 93099 ");
      h.Type("xn\r");
    }
  };
  EXPECT_EQ(console.Run([](Console& c) { KESTROVA(c); }), 0);
  EXPECT_EQ(waits, 2);
}

TEST(Worksheet, OverflowInTheYearlyResults) {
  auto answers = kWorkedExample;
  // 1E+37 fits in single precision, but 52 weeks of it make 5.2E+38, above the limit of about
  // 3.4E+38. Loaded miles of 1E+37 and empty miles of 0 satisfy the mileage check, so the run gets
  // as far as DOMATH.
  answers[0] = "1E+37";
  answers[18] = "1E+37";
  answers[19] = "0";
  MemoryHost host;
  Console console(host);
  host.Type("c\r" + Answers(answers));
  bool paused = false;
  host.onWait = [&](MemoryHost& h) {
    if (paused) return;
    paused = true;
    EXPECT_EQ(Cells(console, 5, 22, 7), " 1E+37 ");
    std::string report = console.screen().RowText(6);
    // The module name fills eight places: DOMATH is padded with two blanks, INPUTNUM needs none.
    // The address therefore starts at offset 39.
    EXPECT_EQ(report.substr(0, 39), "Overflow in module DOMATH   at address ");
    EXPECT_EQ(report.substr(39, 5), "0004:");
    // The annual miles' formula, on line 0x24 of DOMATH.cpp: the address the
    // manual gives for this overflow.
    EXPECT_EQ(report.substr(39, 9), "0004:0024");
    EXPECT_EQ(Cells(console, 8, 1, 31), "Hit any key to return to system");
    // This is the place of the total variable expenses. DOMATH works out every result before it
    // prints the first, so a fault in a formula leaves them all unprinted.
    EXPECT_EQ(Cells(console, 17, 31, 8), "        ") << "no result is printed";
    h.Type("k");
  };
  EXPECT_EQ(console.Run([](Console& c) { KESTROVA(c); }), 6);
  EXPECT_TRUE(paused);
}

TEST(Worksheet, OverflowInTheMileageSum) {
  auto answers = kWorkedExample;
  // Each figure fits on its own, but their sum of 6E+38 does not, so the mileage check itself
  // overflows, in INPUTNUM and before DOMATH is reached.
  answers[18] = "3E+38";
  answers[19] = "3E+38";
  Analysis run("c\r" + Answers(answers), /*stdinTerminal=*/false);
  EXPECT_EQ(run.status, 6);
  bool found = false;
  // The report may stand on any row but must begin it; the part of the address after 0003: is left
  // open.
  for (int row = 1; row <= 25; ++row) {
    if (run.Row(row).find("Overflow in module INPUTNUM at address 0003:") == 0) found = true;
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kestrova::worksheet
