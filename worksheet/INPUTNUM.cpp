// Figure entry: the 26 questions on the panel's prompt line, their checks,
// their echo on the panel, and the mileage check.
#include <array>
#include <string_view>

#include "console/numbers/figure_math.h"
#include "worksheet/modules.h"
#include "worksheet/questions.h"

namespace kestrova::worksheet {
namespace {

using console::Console;

// The prompt line runs inside the frame, from column 7 to 72, and is wiped
// with the blanks of kBlankInsideFrame before each question.
constexpr std::string_view kMileageMessage = "Loaded and empty miles do not equal miles per week (press any key)";
// What a batch run is told on standard error, where no key is pressed.
constexpr std::string_view kMileageRefusal = kMileageMessage.substr(0, kMileageMessage.rfind(" (press any key)"));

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
      console.ReportRefused("is not greater than 0");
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
    console.ReportRefusedPair(kMileageRefusal);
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
