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

#include <bit>
#include <cstdint>

#include "console/errors.h"
#include "console/numbers/extended.h"
#include "console/std_bridge.h"

namespace kestrova::console {

class Running {
 public:
  [[gnu::always_inline]] explicit Running(float figure) noexcept : value_(Extended::FromSingle(figure)) {}

  // Always inline, like Extended's fast paths and conversions, though they
  // pass the compiler's usual size limit: a formula's chain of steps then
  // keeps its running value in registers from the first figure to the
  // store, with no copy of it through memory at every step. Only the rare
  // general cases are calls.
  [[gnu::always_inline]] friend Running operator+(Running left, float right) noexcept {
    return left.Add(Extended::FromSingle(right));
  }
  [[gnu::always_inline]] friend Running operator-(Running left, float right) noexcept {
    return left.Subtract(Extended::FromSingle(right));
  }
  [[gnu::always_inline]] friend Running operator*(Running left, float right) noexcept {
    return left.Multiply(Extended::FromSingle(right));
  }
  [[gnu::always_inline]] friend Running operator/(Running left, float right) noexcept {
    return left.Divide(Extended::FromSingle(right));
  }
  // Whole constants (52 weeks, 12 months, 100 pounds), converted exactly.
  [[gnu::always_inline]] friend Running operator+(Running left, int right) noexcept {
    return left.Add(Extended::FromInteger(right));
  }
  [[gnu::always_inline]] friend Running operator-(Running left, int right) noexcept {
    return left.Subtract(Extended::FromInteger(right));
  }
  [[gnu::always_inline]] friend Running operator*(Running left, int right) noexcept {
    return left.Multiply(Extended::FromInteger(right));
  }
  [[gnu::always_inline]] friend Running operator/(Running left, int right) noexcept {
    return left.Divide(Extended::FromInteger(right));
  }

  const Extended& value() const noexcept { return value_; }
  // The error number of the first fault in the formula, 0 for none. Every
  // fault but a division by zero leaves a value that is not finite, and such
  // a value stays so whatever follows: an infinity or a NaN, with any
  // operand, gives an infinity or a NaN. So a value not finite marks an
  // overflow, unless a division by zero came first.
  int fault() const noexcept {
    if (divisionFault_ != 0) return divisionFault_;
    return value_.IsFinite() ? 0 : error::kOverflow;
  }

 private:
  [[gnu::always_inline]] Running& Add(const Extended& right) noexcept {
    value_ = value_ + right;
    return *this;
  }
  [[gnu::always_inline]] Running& Subtract(const Extended& right) noexcept {
    value_ = value_ - right;
    return *this;
  }
  [[gnu::always_inline]] Running& Multiply(const Extended& right) noexcept {
    value_ = value_ * right;
    return *this;
  }
  [[gnu::always_inline]] Running& Divide(const Extended& right) noexcept {
    // A value already not finite has had its fault, an overflow.
    if (fault() == 0 && right.IsZero()) {
      divisionFault_ = value_.IsZero() ? error::kOverflow : error::kDivisionByZero;  // 0/0 is an invalid operation
    }
    value_ = value_ / right;
    return *this;
  }

  Extended value_;
  int divisionFault_ = 0;  // set by a division by zero that came before any other fault
};

// Rounds the formula's value once to a figure. Raises the formula's fault, or
// "Overflow" when the rounded value is too large for a figure, at `where`.
[[gnu::always_inline]] inline float StoreFigure(const Running& formula,
                                                std::source_location where = std::source_location::current()) {
  if (formula.fault() != 0) RaiseError(formula.fault(), where);
  const float figure = formula.value().ToSingle();
  // Rounding to nearest gives an infinity exactly when the magnitude rounds
  // above the largest single.
  if ((std::bit_cast<std::uint32_t>(figure) & 0x7F800000u) == 0x7F800000u) RaiseError(error::kOverflow, where);
  return figure;
}

}  // namespace kestrova::console
