// The worksheet's 26 questions, answers to them with the results they must
// give, worked out by hand, and the places on the panel where a person reads
// the echoes and the results. Shared by the in-memory and the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "worksheet/questions.h"

namespace kestrova::testing {

struct PanelPlace {
  int row;
  int column;
};

// The 26 questions of the panel, in the order they are asked, each on row 4
// from column 7: the product's own table, the one place of their wording.
inline constexpr auto kPrompts = [] {
  std::array<std::string_view, worksheet::kFigureCount> prompts{};
  for (std::size_t i = 0; i < prompts.size(); ++i) prompts[i] = worksheet::kQuestions[i].prompt;
  return prompts;
}();
static_assert(worksheet::kPromptRow == 4 && worksheet::kPromptColumn == 7);

// Where figures 1 to 23 are echoed, in the order they are asked; figures 24
// to 26 are not shown.
inline constexpr auto kEchoPlaces = [] {
  std::array<PanelPlace, 23> places{};
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = {worksheet::kQuestions[i].row, worksheet::kQuestions[i].column};
  return places;
}();
static_assert([] {
  for (std::size_t i = 0; i < worksheet::kFigureCount; ++i) {
    if ((worksheet::kQuestions[i].row != 0) != (i < kEchoPlaces.size())) return false;
  }
  return true;
}(), "figures 1 to 23 are echoed, 24 to 26 are not");

// Total fixed expense, total variable expenses, total revenue, net pre-tax
// earnings.
inline constexpr std::array<PanelPlace, 4> kResultPlaces{{{10, 62}, {17, 31}, {19, 35}, {21, 43}}};

struct Scenario {
  const char* name;
  std::vector<std::string> answers;  // in the order asked
  std::array<std::string_view, 4> results;  // as printed, in the order of kResultPlaces
};

// Figures that are all exact in binary, so every share is a whole number or
// a half and the sums can be done by hand.
inline const std::vector<std::string> kWorkedExample{
    "2000", "1.25", "5", "0", "0", "0", "0", "100", "0", "0", "0", "0", "1000",
    "500", "1200", "600", "100", "50", "1500", "500", "999", "2", "25", "1.5", ".5", "10000"};

inline const Scenario kWorkedExampleResults{"worked example", kWorkedExample, {"21000", "31200", "145299", "93099"}};

// Every figure non-zero and every share of a result different from the
// others, so that a figure dropped, counted twice, taken with the wrong
// constant or swapped with another changes a printed result. Each answer is
// typed as the panel prints it. With 2500 miles a week the year has 130000:
//   variable: fuel 1.5 / 6 * 130000 = 32500, fuel tax .0625 * 130000 = 8125,
//     maintenance .125 * 130000 = 16250, tires .03125 * 130000 = 4062.5,
//     workers comp .1875 * 130000 = 24375, and 52 times the weekly meals 100,
//     co-driver 300, helper 75, lodging 40, misc 25: 5200 + 15600 + 3900 +
//     2080 + 1300; sum 113392.5
//   fixed: 12 times the monthly payment 1000, insurance 450, misc other 80:
//     12000 + 5400 + 960, then plates 1200 and highway tax 550; sum 20110
//   revenue: stops 60 * 52 = 3120, loaded 1.25 * 2000 * 52 = 130000, empty
//     500 * .75 * 52 = 19500, handling 8000 * 2.5 * 52 / 100 = 10400,
//     accessorials 35 * 52 = 1820, fuel surcharge 999; sum 165839
//   net: 165839 - (20110 + 113392.5) = 32336.5
inline const Scenario kEveryFigure{
    "every figure",
    {"2500", "1.5", "6", ".0625", ".125", ".03125", ".1875", "100", "300", "75", "40", "25", "1000",
     "450", "1200", "550", "80", "60", "2000", "500", "999", "2.5", "35", "1.25", ".75", "8000"},
    {"20110", "113392.5", "165839", "32336.5"}};

// Answers that are all 0 except the fuel figures, the loaded miles equal to
// the miles per week, and what `extra` sets (question number, from 1, and
// answer).
inline std::vector<std::string> FuelOnly(std::vector<std::pair<int, std::string>> extra) {
  std::vector<std::string> answers(26, "0");
  answers[0] = "1920";
  answers[1] = "1.908";
  answers[2] = "7.5";
  answers[18] = "1920";
  for (auto& [question, answer] : extra) answers[static_cast<std::size_t>(question - 1)] = answer;
  return answers;
}

// Formulas whose order of operations or whose rounding of a stored value
// changes a printed digit. The price 1.908 is 1.90799999237060546875 as a
// figure; a year of 1920 miles a week is 99840 miles.
//   fuel: 1.908 / 7.5 is rounded in the wide running precision, then times
//     99840 gives just below 25399.2958984375, the midpoint between the
//     figures 25399.294921875 and 25399.296875: the lower one, printed
//     25399.29. Price times miles first is the midpoint exactly, which goes
//     to the even 25399.296875 and prints 25399.3.
//   net: the total expense 12000 + 25399.294921875 is stored as a figure, the
//     midpoint 37399.294921875 going to the even 37399.296875; 49920 less that
//     is 12520.703125, printed 12520.7. Subtracting the two totals one by one
//     instead leaves 12520.705078125, printed 12520.71.
//   handling: 30720 * 2.63 (2.6300001144409179688 as a figure) * 52 / 100 is
//     42012.673828..., stored as 42012.671875 and printed 42012.67; dividing
//     the pounds by 100 first gives a figure that prints 42012.68. The net is
//     42012.671875 - 25399.294921875 = 16613.376953125, printed 16613.38.
inline const std::vector<Scenario> kOrderOfOperations{
    {"fuel price divided by the mileage first, the total expense stored",
     FuelOnly({{13, "1000"}, {24, ".5"}}),
     {"12000", "25399.29", "49920", "12520.7"}},
    {"handling: pounds times charge times 52, then divided by 100",
     FuelOnly({{22, "2.63"}, {26, "30720"}}),
     {"0", "25399.29", "42012.67", "16613.38"}},
};

// Reads `count` cells of a row from `column` as text.
using CellReader = std::function<std::string(int row, int column, int count)>;

// A printed figure stands with its sign blank before it and one blank after.
inline std::string Printed(std::string_view figure) { return " " + std::string(figure) + " "; }

// The four results of `scenario` at their places.
inline void ExpectResults(const Scenario& scenario, const CellReader& cells) {
  SCOPED_TRACE(scenario.name);
  const char* names[] = {"total fixed expense", "total variable expenses", "total revenue", "net pre-tax earnings"};
  for (std::size_t i = 0; i < kResultPlaces.size(); ++i) {
    const std::string expected = Printed(scenario.results[i]);
    const PanelPlace at = kResultPlaces[i];
    EXPECT_EQ(cells(at.row, at.column, static_cast<int>(expected.size())), expected) << names[i];
  }
}

// Figures 1 to 23 of `scenario` at their places; every answer is written as
// the panel prints it.
inline void ExpectEchoes(const Scenario& scenario, const CellReader& cells) {
  SCOPED_TRACE(scenario.name);
  for (std::size_t i = 0; i < kEchoPlaces.size(); ++i) {
    const std::string expected = Printed(scenario.answers[i]);
    const PanelPlace at = kEchoPlaces[i];
    EXPECT_EQ(cells(at.row, at.column, static_cast<int>(expected.size())), expected)
        << "figure " << i + 1 << " at row " << at.row << ", column " << at.column;
  }
}

}  // namespace kestrova::testing
