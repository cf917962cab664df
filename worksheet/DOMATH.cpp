// The yearly results: every named value is worked out first, each formula
// left to right in extended precision and rounded once when it is stored;
// only then are the four results printed. Two sums mend the original
// worksheet's on purpose (see the README, "Where the results differ"): its
// fixed expense took the tractor payment and insurance twice, overstating it,
// and its fuel surcharge was asked for and shown but entered no result; here
// it is the revenue's last term. The other sums keep their order of terms.
#include "console/numbers/figure_math.h"
#include "worksheet/modules.h"

namespace kestrova::worksheet {
namespace {

using console::Running;
using console::StoreFigure;
constexpr int kWeeksPerYear = 52;
constexpr int kMonthsPerYear = 12;
constexpr int kPoundsPerHandlingUnit = 100;

struct YearlyResults {
  float totalFixedExpense, totalVariableExpenses, totalRevenue, netPreTaxEarnings;
};

// The 26 figures in DOMATH's order. A fault's report gives its formula's line
// (0004:0024, the annual miles, in the manual), so the formulas keep theirs.
struct Figures {
  float milesPerWeek, fuelMileage, fuelPricePerGallon, fuelTaxPerMile, maintenancePerMile, tiresPerMile,
      workersCompPerMile, mealsPerWeek, coDriverPayPerWeek, helperPerWeek, lodgingPerWeek, miscPerWeek,
      tractorPaymentPerMonth, tractorInsurancePerMonth, platesPermitsPerYear, highwayUseTaxPerYear,
      miscOtherPerMonth, stopChargesPerWeek, loadedMilesPerWeek, emptyMilesPerWeek, fuelSurchargePerYear,
      handlingPer100Pounds, accessorialsPerWeek, loadedPayPerMile, emptyPayPerMile, poundsPerWeek;
  YearlyResults Results() const;
};

YearlyResults Figures::Results() const {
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
  return {totalFixedExpense, totalVariableExpenses, totalRevenue, netPreTaxEarnings};
}

constexpr int kTotalFixedExpenseColumn = 62;  // one column after its label, like the other values

void ShowResults(console::Console& console, const YearlyResults& results) {
  console.Locate(10, kTotalFixedExpenseColumn);
  console.PrintNumber(results.totalFixedExpense);
  console.Locate(17, 31);
  console.PrintNumber(results.totalVariableExpenses);
  console.Locate(19, 35);
  console.PrintNumber(results.totalRevenue);
  console.Locate(21, 43);
  console.PrintNumber(results.netPreTaxEarnings);

  console.Locate(2, 7);
  console.PrintText(kBlankInsideFrame);  // wipes the title
  console.Locate(2, 28);
  console.PrintText("PRESS ANY KEY TO CONTINUE");
}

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
  const Figures figures{milesPerWeek, fuelMileage, fuelPricePerGallon, fuelTaxPerMile, maintenancePerMile,
                        tiresPerMile, workersCompPerMile, mealsPerWeek, coDriverPayPerWeek, helperPerWeek,
                        lodgingPerWeek, miscPerWeek, tractorPaymentPerMonth, tractorInsurancePerMonth,
                        platesPermitsPerYear, highwayUseTaxPerYear, miscOtherPerMonth, stopChargesPerWeek,
                        loadedMilesPerWeek, emptyMilesPerWeek, fuelSurchargePerYear, handlingPer100Pounds,
                        accessorialsPerWeek, loadedPayPerMile, emptyPayPerMile, poundsPerWeek};
  const YearlyResults results = figures.Results();
  ShowResults(console, results);
  // For a table of results, in the order of its columns (results_columns.h): the answers as asked.
  console.RecordAnalysis({milesPerWeek, fuelPricePerGallon, fuelMileage, fuelTaxPerMile, maintenancePerMile,
                          tiresPerMile, workersCompPerMile, mealsPerWeek, coDriverPayPerWeek, helperPerWeek,
                          lodgingPerWeek, miscPerWeek, tractorPaymentPerMonth, tractorInsurancePerMonth,
                          platesPermitsPerYear, highwayUseTaxPerYear, miscOtherPerMonth, stopChargesPerWeek,
                          loadedMilesPerWeek, emptyMilesPerWeek, fuelSurchargePerYear, handlingPer100Pounds,
                          accessorialsPerWeek, loadedPayPerMile, emptyPayPerMile, poundsPerWeek,
                          results.totalFixedExpense, results.totalVariableExpenses, results.totalRevenue,
                          results.netPreTaxEarnings});
  WaitForAnyKey(console);
}

}  // namespace kestrova::worksheet
