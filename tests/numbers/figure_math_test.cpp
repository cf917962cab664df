#include "console/numbers/figure_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <source_location>

#include "console/errors.h"

namespace kestrova::console {
namespace {

// The error a store raises, 0 for none.
int StoreError(const Running& formula) {
  try {
    StoreFigure(formula);
  } catch (const RuntimeError& raised) {
    return raised.number();
  }
  return 0;
}

TEST(FigureArithmetic, DivisionFaults) {
  EXPECT_EQ(StoreError(Running(0.0f) / 0.0f), error::kOverflow);
  EXPECT_EQ(StoreError(Running(1.0f) / 0.0f), error::kDivisionByZero);
  EXPECT_EQ(StoreError(Running(-1.0f) / -0.0f), error::kDivisionByZero);
  EXPECT_EQ(StoreError(Running(1.0f) / 0), error::kDivisionByZero);
  // The first fault of a formula is the one raised, even if later steps
  // would bring the value back.
  EXPECT_EQ(StoreError(Running(1.0f) / 0.0f * 0.0f), error::kDivisionByZero);
  EXPECT_EQ(StoreError(Running(0.0f) / 0.0f + 1.0f), error::kOverflow);
}

// 1E38 multiplied in 130 times: about 1E4940, past the largest running
// value (about 1.19E4932), so the last product overflows.
Running Overflowed() {
  Running formula(1E38f);
  for (int step = 1; step < 130; ++step) formula = formula * 1E38f;
  return formula;
}

TEST(FigureArithmetic, TheFirstFaultIsRaisedWhateverFollows) {
  struct Case {
    const char* formula;
    Running running;
    int raised;
  };
  const Case cases[] = {
      {"overflow", Overflowed(), error::kOverflow},
      {"overflow, then division by zero", Overflowed() / 0.0f, error::kOverflow},
      {"overflow, then 0 times infinity", Overflowed() * 0.0f, error::kOverflow},
      {"overflow, then back down", Overflowed() / 1E38f * -1.0f + 1E38f, error::kOverflow},
      {"division by zero, then more", Running(2.0f) / 0.0f / 0.0f * 0, error::kDivisionByZero},
      {"0/0, then division by zero", Running(0.0f) / 0.0f / 0.0f, error::kOverflow},
      {"none", Running(1E38f) * 1E38f / 1E38f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StoreError(c.running), c.raised) << c.formula;
}

TEST(FigureArithmetic, StoreRaisesAtTheFormulasLine) {
  unsigned reported = 0;
  const unsigned formulaLine = std::source_location::current().line() + 2;
  try {
    const float annualMiles = StoreFigure(Running(1E37f) * 52);
    ADD_FAILURE() << annualMiles;
  } catch (const RuntimeError& raised) {
    reported = raised.where().line();
    EXPECT_EQ(raised.number(), error::kOverflow);
  }
  EXPECT_EQ(reported, formulaLine);
}

TEST(FigureArithmetic, RunningValuesMayLeaveTheSingleRangeWithinAFormula) {
  // 3E37 * 10 * 52 passes 1E40 before the division by 100 brings it back.
  const float handling = StoreFigure(Running(3E37f) * 10.0f * 52 / 100);
  EXPECT_FLOAT_EQ(handling, 1.56E38f);
  EXPECT_EQ(StoreFigure(Running(1E30f) * 1E30f / 1E30f), 1E30f);
  EXPECT_EQ(StoreFigure(Running(1E-30f) * 1E-30f * 1E30f), StoreFigure(Running(1E-30f)));
}

TEST(FigureArithmetic, RunningValuesKeepSixtyFourBits) {
  // In single precision 1 + 2^-30 is 1; the running value keeps it.
  const float tiny = std::ldexp(1.0f, -30);
  EXPECT_EQ(StoreFigure(Running(1.0f) + tiny - 1.0f), tiny);
  // Rounded once at the store: 16777216 + 1 + 1 is 16777218 exactly.
  EXPECT_EQ(StoreFigure(Running(16777216.0f) + 1 + 1), 16777218.0f);
}

TEST(FigureArithmetic, StoreOverflowBoundary) {
  const float halfUnit = std::ldexp(1.0f, 103);  // half a unit in the last place of the largest single
  EXPECT_EQ(StoreError(Running(FLT_MAX) + halfUnit), error::kOverflow);  // the tie rounds to even: up
  EXPECT_EQ(StoreError(Running(FLT_MAX) + std::ldexp(1.0f, 102) + std::ldexp(1.0f, 101)), 0);
  EXPECT_EQ(StoreFigure(Running(FLT_MAX) + std::ldexp(1.0f, 102) + std::ldexp(1.0f, 101)), FLT_MAX);
  EXPECT_EQ(StoreError(Running(-FLT_MAX) - halfUnit), error::kOverflow);
  EXPECT_EQ(StoreError(Running(3E38f) + 3E38f), error::kOverflow);
  EXPECT_EQ(StoreError(Running(3E38f) + 3E38f - 3E38f), 0);
}

TEST(FigureArithmetic, WorkedExample) {
  const float annualMiles = StoreFigure(Running(2000.0f) * 52);
  const float fuelCost = StoreFigure(Running(1.25f) / 5.0f * annualMiles);
  const float handlingRevenue = StoreFigure(Running(10000.0f) * 2.0f * 52 / 100);
  EXPECT_EQ(annualMiles, 104000.0f);
  EXPECT_EQ(fuelCost, 26000.0f);
  EXPECT_EQ(handlingRevenue, 10400.0f);
  EXPECT_EQ(StoreFigure(Running(1.0f) / 3.0f), 1.0f / 3.0f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(StoreFigure(Running(-1E-45f) / 4)), 0x80000000u);  // underflow is silent
}

}  // namespace
}  // namespace kestrova::console
