// Figure entry: the 26 questions on the panel's prompt line, their checks,
// their echo on the panel, and the mileage check.
#include <array>
#include <string_view>

#include "console/numbers/figure_math.h"
#include "worksheet/modules.h"

namespace kestrova::worksheet {
namespace {

using console::Console;

constexpr int kPromptRow = 4;
constexpr int kPromptColumn = 7;
// The prompt line runs inside the frame, from column 7 to 72, and is wiped
// with the blanks of kBlankInsideFrame before each question.
constexpr std::string_view kMileageMessage = "Loaded and empty miles do not equal miles per week (press any key)";

struct Question {
  std::string_view prompt;
  bool mustBePositive;
  int row;  // where the answer is echoed; 0: not echoed
  int column;
};

// In the order of asking.
enum Figure : std::size_t {
  kMilesPerWeek, kFuelPricePerGallon, kFuelMileage, kFuelTaxPerMile, kMaintenancePerMile, kTiresPerMile,
  kWorkersCompPerMile, kMealsPerWeek, kCoDriverPayPerWeek, kHelperPerWeek, kLodgingPerWeek, kMiscPerWeek,
  kTractorPaymentPerMonth, kTractorInsurancePerMonth, kPlatesPermitsPerYear, kHighwayUseTaxPerYear,
  kMiscOtherPerMonth, kStopChargesPerWeek, kLoadedMilesPerWeek, kEmptyMilesPerWeek, kFuelSurchargePerYear,
  kHandlingPer100Pounds, kAccessorialsPerWeek, kLoadedPayPerMile, kEmptyPayPerMile, kPoundsPerWeek,
  kFigureCount
};

constexpr std::array<Question, kFigureCount> kQuestions{{
    {"Enter miles per week:", true, 5, 22},
    {"Enter average fuel price per gallon i.e. 1.07:", true, 6, 30},
    {"Enter the average fuel mileage i.e 5.3:", true, 7, 26},
    {"Enter any additional fuel tax (per mile):", false, 8, 28},
    {"Enter maintenance expense (per mile) ex. .21:", false, 9, 33},
    {"Enter tire expense (per mile) ex. .21:", false, 10, 31},
    {"Enter workers comp. expense (per mile) ex. .21:", false, 11, 32},
    {"Enter meal expense (per week) ex. 128.17:", false, 12, 20},
    {"Enter co-driver pay per week:", false, 13, 25},
    {"Enter helper expense per week:", false, 14, 22},
    {"Enter lodging cost per week:", false, 15, 23},
    {"Enter miscelaneous expense per week:", false, 16, 21},
    {"Enter monthly tractor payment:", false, 5, 63},
    {"Enter tractor insurance per month:", false, 6, 60},
    {"Enter base plates and permit expenses per annum:", false, 7, 58},
    {"Enter hi-way use tax per annum:", false, 8, 59},
    {"Enter miscelaneous other expenses per month:", false, 9, 59},
    {"Enter stop charges per week:", false, 12, 59},
    {"Enter loaded miles per week:", false, 13, 60},
    {"Enter empty miles per week:", false, 14, 59},
    {"Enter fuel surcharge per annum:", false, 15, 62},
    {"Enter handling charge per 100 pounds:", false, 16, 56},
    {"Enter accessorials paid per week:", false, 17, 59},
    {"Enter average loaded pay per mile:", false, 0, 0},
    {"Enter average empty pay per mile:", false, 0, 0},
    {"Enter pounds of freight handled per week:", false, 0, 0},
}};

void ClearPromptLine(Console& console) {
  console.Locate(kPromptRow, kPromptColumn);
  console.PrintText(kBlankInsideFrame);
  console.Locate(kPromptRow, kPromptColumn);
}

// Asks figures `first` to `last` in turn, each until it passes its check,
// and echoes each on the panel. (One loop over the questions, rather than
// a call per question: the constant parts of each question's steps are
// set up once for the range.)
void AskRange(Console& console, Figure first, Figure last, std::array<float, kFigureCount>& figures) {
  for (std::size_t i = first; i <= last; ++i) {
    const Question& question = kQuestions[i];
    float& figure = figures[i];
    for (;;) {
      ClearPromptLine(console);
      console.InputNumber(question.prompt, figure);
      if (!question.mustBePositive || figure > 0) break;
      console.Beep();
    }
    if (question.row != 0) {
      console.Locate(question.row, question.column);
      console.PrintNumber(figure);
    }
  }
}

// Loaded and empty miles must add up to the miles per week, as figures.
bool MileageAddsUp(const std::array<float, kFigureCount>& figures) {
  using console::Running;
  const float mileageSum = console::StoreFigure(Running(figures[kEmptyMilesPerWeek]) + figures[kLoadedMilesPerWeek]);
  return mileageSum == figures[kMilesPerWeek];
}

}  // namespace

void INPUTNUM(Console& console) {
  Console::ModuleScope scope(console, kInputnumModule);
  std::array<float, kFigureCount> f{};

  AskRange(console, kMilesPerWeek, kStopChargesPerWeek, f);
  for (;;) {
    AskRange(console, kLoadedMilesPerWeek, kEmptyMilesPerWeek, f);
    if (MileageAddsUp(f)) break;
    console.Beep();
    ClearPromptLine(console);
    console.PrintText(kMileageMessage);
    WaitForAnyKey(console);
  }
  AskRange(console, kFuelSurchargePerYear, kPoundsPerWeek, f);

  DOMATH(f[kMilesPerWeek], f[kFuelMileage], f[kFuelPricePerGallon], f[kFuelTaxPerMile], f[kMaintenancePerMile],
         f[kTiresPerMile], f[kWorkersCompPerMile], f[kMealsPerWeek], f[kCoDriverPayPerWeek], f[kHelperPerWeek],
         f[kLodgingPerWeek], f[kMiscPerWeek], f[kTractorPaymentPerMonth], f[kTractorInsurancePerMonth],
         f[kPlatesPermitsPerYear], f[kHighwayUseTaxPerYear], f[kMiscOtherPerMonth], f[kStopChargesPerWeek],
         f[kLoadedMilesPerWeek], f[kEmptyMilesPerWeek], f[kFuelSurchargePerYear], f[kHandlingPer100Pounds],
         f[kAccessorialsPerWeek], f[kLoadedPayPerMile], f[kEmptyPayPerMile], f[kPoundsPerWeek], console);
}

void WaitForAnyKey(Console& console) {
  while (console.PollKey().empty()) {
  }
}

}  // namespace kestrova::worksheet
