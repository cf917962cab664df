#include "console/numbers/figure_math.h"

#include <bit>
#include <cstdint>

#include "console/errors.h"

namespace kestrova::console {

Running::Running(float figure) noexcept : value_(Extended::FromSingle(figure)) { NoteOverflow(); }

void Running::NoteOverflow() noexcept {
  if (fault_ == 0 && !value_.IsFinite()) fault_ = error::kOverflow;
}

Running& Running::Add(const Extended& right) noexcept {
  value_ = value_ + right;
  NoteOverflow();
  return *this;
}

Running& Running::Subtract(const Extended& right) noexcept {
  value_ = value_ - right;
  NoteOverflow();
  return *this;
}

Running& Running::Multiply(const Extended& right) noexcept {
  value_ = value_ * right;
  NoteOverflow();
  return *this;
}

Running& Running::Divide(const Extended& right) noexcept {
  if (fault_ == 0 && right.IsZero()) {
    fault_ = value_.IsZero() ? error::kOverflow : error::kDivisionByZero;  // 0/0 is an invalid operation
  }
  value_ = value_ / right;
  NoteOverflow();
  return *this;
}

Running operator+(Running left, float right) noexcept { return left.Add(Extended::FromSingle(right)); }
Running operator-(Running left, float right) noexcept { return left.Subtract(Extended::FromSingle(right)); }
Running operator*(Running left, float right) noexcept { return left.Multiply(Extended::FromSingle(right)); }
Running operator/(Running left, float right) noexcept { return left.Divide(Extended::FromSingle(right)); }
Running operator+(Running left, int right) noexcept { return left.Add(Extended::FromInteger(right)); }
Running operator-(Running left, int right) noexcept { return left.Subtract(Extended::FromInteger(right)); }
Running operator*(Running left, int right) noexcept { return left.Multiply(Extended::FromInteger(right)); }
Running operator/(Running left, int right) noexcept { return left.Divide(Extended::FromInteger(right)); }

float StoreFigure(const Running& formula, std::source_location where) {
  if (formula.fault() != 0) RaiseError(formula.fault(), where);
  const float figure = formula.value().ToSingle();
  // Rounding to nearest gives an infinity exactly when the magnitude rounds
  // above the largest single.
  if ((std::bit_cast<std::uint32_t>(figure) & 0x7F800000u) == 0x7F800000u) RaiseError(error::kOverflow, where);
  return figure;
}

}  // namespace kestrova::console
