// Extended precision: a sign, a 15-bit biased exponent and a 64-bit
// significand with an explicit leading bit, the layout of the 80-bit
// floating-point format. All arithmetic is done on integers, rounds to
// nearest with ties to even, and so gives the same bits on every platform and
// under any rounding mode the process may have set.
#pragma once

#include <cstdint>

#include "console/uint128.h"

namespace kestrova::console {

class Extended {
 public:
  static constexpr int kBias = 16383;
  static constexpr std::uint16_t kSpecialExponent = 0x7FFF;  // infinities and NaNs
  static constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;

  constexpr Extended() noexcept = default;  // +0

  // A value from its fields, as they are stored. The caller gives a canonical
  // encoding: the leading bit is set exactly when the exponent is not 0.
  static constexpr Extended FromFields(bool negative, std::uint16_t biasedExponent,
                                       std::uint64_t significand) noexcept {
    Extended value;
    value.negative_ = negative;
    value.biasedExponent_ = static_cast<std::uint16_t>(biasedExponent & kSpecialExponent);
    value.significand_ = significand;
    return value;
  }

  // Exact conversions in.
  static Extended FromDouble(double value) noexcept;
  static Extended FromSingle(float value) noexcept;
  static Extended FromUnsigned(std::uint64_t value) noexcept;
  static Extended FromInteger(std::int64_t value) noexcept;

  // Conversions out, rounded to nearest, ties to even, with subnormal results
  // where the value lies below the normal range and infinities beyond it.
  double ToDouble() const noexcept;
  float ToSingle() const noexcept;

  static Extended Infinity(bool negative) noexcept { return FromFields(negative, kSpecialExponent, kLeadingBit); }
  // The NaN that an invalid operation produces (sign set, top fraction bit set).
  static Extended DefaultNaN() noexcept { return FromFields(true, kSpecialExponent, kLeadingBit | (kLeadingBit >> 1)); }

  constexpr bool negative() const noexcept { return negative_; }
  constexpr std::uint16_t biasedExponent() const noexcept { return biasedExponent_; }
  constexpr std::uint64_t significand() const noexcept { return significand_; }

  constexpr bool IsZero() const noexcept { return biasedExponent_ == 0 && significand_ == 0; }
  constexpr bool IsFinite() const noexcept { return biasedExponent_ != kSpecialExponent; }
  constexpr bool IsNaN() const noexcept { return !IsFinite() && (significand_ << 1) != 0; }
  constexpr bool IsInfinite() const noexcept { return !IsFinite() && (significand_ << 1) == 0; }

  // The same value with the sign flipped (also for zeros and NaNs).
  constexpr Extended Negated() const noexcept { return FromFields(!negative_, biasedExponent_, significand_); }

  // Whether |this| < |other|, for finite values.
  constexpr bool MagnitudeBelow(const Extended& other) const noexcept {
    return biasedExponent_ != other.biasedExponent_ ? biasedExponent_ < other.biasedExponent_
                                                    : significand_ < other.significand_;
  }

  friend Extended operator+(const Extended& a, const Extended& b) noexcept;
  friend Extended operator-(const Extended& a, const Extended& b) noexcept;
  friend Extended operator*(const Extended& a, const Extended& b) noexcept;
  friend Extended operator/(const Extended& a, const Extended& b) noexcept;

  friend constexpr bool operator==(const Extended&, const Extended&) noexcept = default;  // same bits

 private:
  bool negative_ = false;
  std::uint16_t biasedExponent_ = 0;
  std::uint64_t significand_ = 0;
};

}  // namespace kestrova::console
