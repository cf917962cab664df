// The worksheet's 26 questions, in the order of asking: each one's prompt,
// whether its answer must be greater than 0, and where the answer is echoed
// on the panel. The one table of them: figure entry asks from it, the tests
// that drive the worksheet take their questions from it, and the build
// writes it out for the web page's tests (tools/questions_json.cpp). The
// golden transcript stays the independent check of the wording.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrova::worksheet {

// Every prompt is written on the panel's prompt line from this place.
inline constexpr int kPromptRow = 4;
inline constexpr int kPromptColumn = 7;

struct Question {
  std::string_view prompt;
  bool mustBePositive;
  int row;  // where the answer is echoed; 0: not echoed
  int column;
};

// The figures, in the order of asking.
enum Figure : std::size_t {
  kMilesPerWeek, kFuelPricePerGallon, kFuelMileage, kFuelTaxPerMile, kMaintenancePerMile, kTiresPerMile,
  kWorkersCompPerMile, kMealsPerWeek, kCoDriverPayPerWeek, kHelperPerWeek, kLodgingPerWeek, kMiscPerWeek,
  kTractorPaymentPerMonth, kTractorInsurancePerMonth, kPlatesPermitsPerYear, kHighwayUseTaxPerYear,
  kMiscOtherPerMonth, kStopChargesPerWeek, kLoadedMilesPerWeek, kEmptyMilesPerWeek, kFuelSurchargePerYear,
  kHandlingPer100Pounds, kAccessorialsPerWeek, kLoadedPayPerMile, kEmptyPayPerMile, kPoundsPerWeek,
  kFigureCount
};

inline constexpr std::array<Question, kFigureCount> kQuestions{{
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

}  // namespace kestrova::worksheet
