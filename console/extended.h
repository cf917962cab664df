// Extended precision: a sign, a 15-bit biased exponent and a 64-bit
// significand with an explicit leading bit, the layout of the 80-bit
// floating-point format. All arithmetic is done on integers, rounds to
// nearest with ties to even, and so gives the same bits on every platform and
// under any rounding mode the process may have set.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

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
    value.signAndExponent_ = (negative ? kSignBit : 0u) | (biasedExponent & std::uint64_t{kSpecialExponent});
    value.significand_ = significand;
    return value;
  }

  // Exact conversions in.
  static Extended FromDouble(double value) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t field = (bits >> 52) & 0x7FF;
    if (field == 0 || field == 0x7FF) return WidenGeneral(bits, 52, 11, 1023);
    return FromFields((bits >> 63) != 0, static_cast<std::uint16_t>(field - 1023 + kBias), kLeadingBit | bits << 11);
  }
  static Extended FromSingle(float value) noexcept {
    return WidenGeneral(std::bit_cast<std::uint32_t>(value), 23, 8, 127);
  }
  static Extended FromUnsigned(std::uint64_t value) noexcept;
  static Extended FromInteger(std::int64_t value) noexcept;

  // Conversions out, rounded to nearest, ties to even, with subnormal results
  // where the value lies below the normal range and infinities beyond it.
  double ToDouble() const noexcept {
    const std::optional<std::uint64_t> bits = NarrowNormal(53, 11, 1023);
    return bits ? std::bit_cast<double>(*bits) : ToDoubleGeneral();
  }
  float ToSingle() const noexcept {
    const std::optional<std::uint64_t> bits = NarrowNormal(24, 8, 127);
    return bits ? std::bit_cast<float>(static_cast<std::uint32_t>(*bits)) : ToSingleGeneral();
  }

  static Extended Infinity(bool negative) noexcept { return FromFields(negative, kSpecialExponent, kLeadingBit); }
  // The NaN that an invalid operation produces (sign set, top fraction bit set).
  static Extended DefaultNaN() noexcept { return FromFields(true, kSpecialExponent, kLeadingBit | (kLeadingBit >> 1)); }

  constexpr bool negative() const noexcept { return (signAndExponent_ & kSignBit) != 0; }
  constexpr std::uint16_t biasedExponent() const noexcept {
    return static_cast<std::uint16_t>(signAndExponent_ & kSpecialExponent);
  }
  constexpr std::uint64_t significand() const noexcept { return significand_; }

  constexpr bool IsZero() const noexcept { return biasedExponent() == 0 && significand_ == 0; }
  constexpr bool IsFinite() const noexcept { return biasedExponent() != kSpecialExponent; }
  constexpr bool IsNaN() const noexcept { return !IsFinite() && (significand_ << 1) != 0; }
  constexpr bool IsInfinite() const noexcept { return !IsFinite() && (significand_ << 1) == 0; }

  // The same value with the sign flipped (also for zeros and NaNs).
  constexpr Extended Negated() const noexcept {
    Extended value = *this;
    value.signAndExponent_ ^= kSignBit;
    return value;
  }

  // Whether |this| < |other|, for finite values.
  constexpr bool MagnitudeBelow(const Extended& other) const noexcept {
    return biasedExponent() != other.biasedExponent() ? biasedExponent() < other.biasedExponent()
                                                      : significand_ < other.significand_;
  }

  friend Extended operator+(const Extended& a, const Extended& b) noexcept;
  friend Extended operator-(const Extended& a, const Extended& b) noexcept;
  friend Extended operator*(const Extended& a, const Extended& b) noexcept {
    if (const std::optional<Extended> product = MultiplyNormal(a, b)) return *product;
    return MultiplyGeneral(a, b);
  }
  friend Extended operator/(const Extended& a, const Extended& b) noexcept;

  friend constexpr bool operator==(const Extended&, const Extended&) noexcept = default;  // same bits

 private:
  // The product of two normal values whose result stays normal, rounded in
  // place: the exact 128-bit product, its top 64 bits kept, the rest deciding.
  // Inline, so that a chain of products stays in registers; it gives the same
  // bits as MultiplyGeneral, which handles everything else.
  static constexpr std::optional<Extended> MultiplyNormal(const Extended& a, const Extended& b) noexcept {
    constexpr int kMaxNormal = kSpecialExponent - 1;
    if (a.biasedExponent() == 0 || b.biasedExponent() == 0 || !a.IsFinite() || !b.IsFinite()) return std::nullopt;
    int exponent = a.biasedExponent() + b.biasedExponent() - kBias;
    Uint128 product = MultiplyFull(a.significand_, b.significand_);
    if ((product.high & kLeadingBit) != 0) {
      ++exponent;
    } else {
      product = ShiftLeft(product, 1);
    }
    if (exponent < 1 || exponent > kMaxNormal) return std::nullopt;
    std::uint64_t kept = product.high;
    const bool half = (product.low & kLeadingBit) != 0;
    if (half && ((product.low << 1) != 0 || (kept & 1u) != 0) && ++kept == 0) {
      kept = kLeadingBit;
      if (++exponent > kMaxNormal) return std::nullopt;
    }
    return FromFields(a.negative() != b.negative(), static_cast<std::uint16_t>(exponent), kept);
  }
  static Extended MultiplyGeneral(const Extended& a, const Extended& b) noexcept;

  // The IEEE bits of this value rounded to a narrower format when the result
  // is a normal number of that format; nullopt otherwise (subnormal, zero,
  // overflow, not finite), which the general conversions handle.
  constexpr std::optional<std::uint64_t> NarrowNormal(int precision, int exponentBits, int maxExponent) const noexcept {
    const int exponent = biasedExponent() - kBias;
    if (biasedExponent() == 0 || !IsFinite() || exponent < 1 - maxExponent || exponent > maxExponent) return std::nullopt;
    const int dropped = 64 - precision;
    std::uint64_t kept = significand_ >> dropped;
    const bool half = ((significand_ >> (dropped - 1)) & 1u) != 0;
    const bool beyondHalf = (significand_ & ((std::uint64_t{1} << (dropped - 1)) - 1)) != 0;
    // Rounding up may carry into the exponent field, which is exactly the
    // next binade (or the infinity pattern past the largest value).
    const auto field = static_cast<std::uint64_t>(exponent + maxExponent);
    const int fractionBits = precision - 1;
    std::uint64_t bits = (field << fractionBits) + (kept & ((std::uint64_t{1} << fractionBits) - 1));
    if (half && (beyondHalf || (kept & 1u) != 0)) ++bits;
    if ((bits >> fractionBits) == (std::uint64_t{1} << exponentBits) - 1) return std::nullopt;  // overflow
    return bits | (negative() ? std::uint64_t{1} << (fractionBits + exponentBits) : 0);
  }
  double ToDoubleGeneral() const noexcept;
  float ToSingleGeneral() const noexcept;
  static Extended WidenGeneral(std::uint64_t bits, int fractionBits, int exponentBits, int maxExponent) noexcept;

  static constexpr std::uint64_t kSignBit = 0x8000u;

  // The sign bit above the 15 exponent bits, as stored in the 80-bit format;
  // a full word, so that values travel in registers.
  std::uint64_t signAndExponent_ = 0;
  std::uint64_t significand_ = 0;
};

}  // namespace kestrova::console
