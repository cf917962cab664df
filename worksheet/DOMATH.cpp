// The yearly results: every named value is worked out first, each formula
// left to right in extended precision and rounded once when it is stored;
// only then are the four results printed.
//
// Two sums depart on purpose from the formulas of the original worksheet,
// as the README's "Where the results differ from the original worksheet"
// says. The total fixed expense adds each of its five yearly items once: the
// tractor payment and the tractor insurance added a second time, after the
// highway use tax, would overstate the expense by their whole amount. The
// fuel surcharge per annum, asked for and echoed like every figure, is the
// last term of the total revenue: a figure asked for that no result uses
// would mislead. Every other sum keeps its terms in their order, which
// decides how the running value rounds.
#include "console/numbers/figure_math.h"
#include "worksheet/modules.h"

namespace kestrova::worksheet {
namespace {

constexpr int kWeeksPerYear = 52;
constexpr int kMonthsPerYear = 12;
constexpr int kPoundsPerHandlingUnit = 100;

constexpr int kTotalFixedExpenseColumn = 62;  // one column after its label, like the other values

}  // namespace

void DOMATH(const float& milesPerWeek, const float& fuelMileage, const float& fuelPricePerGallon,
            const float& fuelTaxPerMile, const float& maintenancePerMile, const float& tiresPerMile,
            const float& workersCompPerMile, const float& mealsPerWeek, const float& coDriverPayPerWeek,
            const float& helperPerWeek, const float& lodgingPerWeek, const float& miscPerWeek,
            const float& tractorPaymentPerMonth, const float& tractorInsurancePerMonth,
            const float& platesPermitsPerYear, const float& highwayUseTaxPerYear, const float& miscOtherPerMonth,
            const float& stopChargesPerWeek, const float& loadedMilesPerWeek, const float& emptyMilesPerWeek,
            const float& fuelSurchargePerYear, const float& handlingPer100Pounds, const float& accessorialsPerWeek,
            const float& loadedPayPerMile, const float& emptyPayPerMile, const float& poundsPerWeek,
            console::Console& console) {
  console::Console::ModuleScope scope(console, kDomathModule);
  using console::Running;
  using console::StoreFigure;

  const float annualMiles = StoreFigure(Running(milesPerWeek) * kWeeksPerYear);
  const float fuelCost = StoreFigure(Running(fuelPricePerGallon) / fuelMileage * annualMiles);
  const float fuelTaxCost = StoreFigure(Running(fuelTaxPerMile) * annualMiles);
  const float maintenanceCost = StoreFigure(Running(maintenancePerMile) * annualMiles);
  const float tireCost = StoreFigure(Running(tiresPerMile) * annualMiles);
  const float workersCompCost = StoreFigure(Running(workersCompPerMile) * annualMiles);
  const float mealCost = StoreFigure(Running(mealsPerWeek) * kWeeksPerYear);
  const float coDriverCost = StoreFigure(Running(coDriverPayPerWeek) * kWeeksPerYear);
  const float helperCost = StoreFigure(Running(helperPerWeek) * kWeeksPerYear);
  const float lodgingCost = StoreFigure(Running(lodgingPerWeek) * kWeeksPerYear);
  const float miscCost = StoreFigure(Running(miscPerWeek) * kWeeksPerYear);
  const float totalVariableExpenses = StoreFigure(Running(miscCost) + lodgingCost + helperCost + coDriverCost +
                                                  mealCost + workersCompCost + tireCost + maintenanceCost +
                                                  fuelTaxCost + fuelCost);

  const float tractorPaymentCost = StoreFigure(Running(tractorPaymentPerMonth) * kMonthsPerYear);
  const float tractorInsuranceCost = StoreFigure(Running(tractorInsurancePerMonth) * kMonthsPerYear);
  const float miscOtherCost = StoreFigure(Running(miscOtherPerMonth) * kMonthsPerYear);
  // Each yearly fixed item counts once.
  const float totalFixedExpense = StoreFigure(Running(tractorPaymentCost) + tractorInsuranceCost + miscOtherCost +
                                              platesPermitsPerYear + highwayUseTaxPerYear);
  const float totalExpense = StoreFigure(Running(totalFixedExpense) + totalVariableExpenses);

  const float stopRevenue = StoreFigure(Running(stopChargesPerWeek) * kWeeksPerYear);
  const float loadedRevenue = StoreFigure(Running(loadedPayPerMile) * loadedMilesPerWeek * kWeeksPerYear);
  const float emptyRevenue = StoreFigure(Running(emptyMilesPerWeek) * emptyPayPerMile * kWeeksPerYear);
  const float handlingRevenue =
      StoreFigure(Running(poundsPerWeek) * handlingPer100Pounds * kWeeksPerYear / kPoundsPerHandlingUnit);
  const float accessorialRevenue = StoreFigure(Running(accessorialsPerWeek) * kWeeksPerYear);
  // The fuel surcharge is revenue of the year like the others.
  const float totalRevenue = StoreFigure(Running(stopRevenue) + loadedRevenue + emptyRevenue + handlingRevenue +
                                         accessorialRevenue + fuelSurchargePerYear);
  const float netPreTaxEarnings = StoreFigure(Running(totalRevenue) - totalExpense);

  console.Locate(10, kTotalFixedExpenseColumn);
  console.PrintNumber(totalFixedExpense);
  console.Locate(17, 31);
  console.PrintNumber(totalVariableExpenses);
  console.Locate(19, 35);
  console.PrintNumber(totalRevenue);
  console.Locate(21, 43);
  console.PrintNumber(netPreTaxEarnings);

  console.Locate(2, 7);
  console.PrintText(kBlankInsideFrame);  // wipes the title
  console.Locate(2, 28);
  console.PrintText("PRESS ANY KEY TO CONTINUE");
  WaitForAnyKey(console);
}

}  // namespace kestrova::worksheet
