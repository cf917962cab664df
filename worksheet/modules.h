// The worksheet's four modules. Each is a procedure with no result; figures
// pass by reference and are only read by the callee.
#pragma once

#include <string_view>

#include "console/console.h"

namespace kestrova::worksheet {

// The names a fatal report shows, padded to eight characters, and the
// numbers that begin a report's location.
inline constexpr console::ModuleId kKestrovaModule{"KESTROVA", 1};
inline constexpr console::ModuleId kDispModule{"DISP    ", 2};
inline constexpr console::ModuleId kInputnumModule{"INPUTNUM", 3};
inline constexpr console::ModuleId kDomathModule{"DOMATH  ", 4};

// 66 blanks: a row of the panel between its frame, columns 7 to 72, where
// the prompt line and the title are wiped.
inline constexpr std::string_view kBlankInsideFrame(
    "                                                                  ");
static_assert(kBlankInsideFrame.size() == 66);

// The main driver: the colour question, the worksheet, the another-run
// question, and the end. Never returns.
[[noreturn]] void KESTROVA(console::Console& console);

// Draws the worksheet panel on a cleared screen.
void DISP(console::Console& console);

// Asks the 26 figures, echoes them on the panel and hands them to DOMATH.
void INPUTNUM(console::Console& console);

// Works out and prints the four yearly results, then waits for a key.
void DOMATH(const float& milesPerWeek, const float& fuelMileage, const float& fuelPricePerGallon,
            const float& fuelTaxPerMile, const float& maintenancePerMile, const float& tiresPerMile,
            const float& workersCompPerMile, const float& mealsPerWeek, const float& coDriverPayPerWeek,
            const float& helperPerWeek, const float& lodgingPerWeek, const float& miscPerWeek,
            const float& tractorPaymentPerMonth, const float& tractorInsurancePerMonth,
            const float& platesPermitsPerYear, const float& highwayUseTaxPerYear, const float& miscOtherPerMonth,
            const float& stopChargesPerWeek, const float& loadedMilesPerWeek, const float& emptyMilesPerWeek,
            const float& fuelSurchargePerYear, const float& handlingPer100Pounds, const float& accessorialsPerWeek,
            const float& loadedPayPerMile, const float& emptyPayPerMile, const float& poundsPerWeek,
            console::Console& console);

// Waits until one key is pressed; the key is taken and not used.
void WaitForAnyKey(console::Console& console);

}  // namespace kestrova::worksheet
