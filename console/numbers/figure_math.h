// Figure arithmetic. Within one formula the running value is held in extended
// precision and rounded to nearest, ties to even, at every step; it is rounded
// once to single precision when the formula is stored in a figure:
//
//   const float fuelCost = StoreFigure(Running(fuelPricePerGallon) / fuelMileage * annualMiles);
//
// Each operator takes the running value on the left, so a formula is worked
// out from left to right as it reads. Faults do not interrupt the formula: the
// first one is carried in the running value and raised by StoreFigure, with
// the store's location, so the report names the line of the formula. Zero
// divided by zero and any overflow raise "Overflow"; a non-zero value divided
// by zero raises "Division by zero"; a store whose rounded magnitude is above
// the largest single raises "Overflow". No figure ever holds an infinity or a
// NaN.
#pragma once

#include "console/std_bridge.h"

#include "console/numbers/extended.h"

namespace kestrova::console {

class Running {
 public:
  explicit Running(float figure) noexcept;

  friend Running operator+(Running left, float right) noexcept;
  friend Running operator-(Running left, float right) noexcept;
  friend Running operator*(Running left, float right) noexcept;
  friend Running operator/(Running left, float right) noexcept;
  // Whole constants (52 weeks, 12 months, 100 pounds), converted exactly.
  friend Running operator+(Running left, int right) noexcept;
  friend Running operator-(Running left, int right) noexcept;
  friend Running operator*(Running left, int right) noexcept;
  friend Running operator/(Running left, int right) noexcept;

  const Extended& value() const noexcept { return value_; }
  // The error number of the first fault in the formula, 0 for none.
  int fault() const noexcept { return fault_; }

 private:
  Running& Add(const Extended& right) noexcept;
  Running& Subtract(const Extended& right) noexcept;
  Running& Multiply(const Extended& right) noexcept;
  Running& Divide(const Extended& right) noexcept;
  void NoteOverflow() noexcept;

  Extended value_;
  int fault_ = 0;
};

// Rounds the formula's value once to a figure. Raises the formula's fault, or
// "Overflow" when the rounded value is too large for a figure, at `where`.
float StoreFigure(const Running& formula, std::source_location where = std::source_location::current());

}  // namespace kestrova::console
