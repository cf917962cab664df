// Extended precision: a sign, a 15-bit biased exponent and a 64-bit
// significand with an explicit leading bit, the layout of the 80-bit
// floating-point format. All arithmetic is done on integers, rounds to
// nearest with ties to even, and so gives the same bits on every platform and
// under any rounding mode the process may have set.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "console/numbers/uint128.h"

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
  [[gnu::always_inline]] static Extended FromSingle(float value) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t field = (bits >> 23) & 0xFF;
    if (field == 0 || field == 0xFF) return WidenGeneral(bits, 23, 8, 127);
    return FromFields((bits >> 31) != 0, static_cast<std::uint16_t>(field - 127 + kBias),
                      kLeadingBit | std::uint64_t{bits & 0x7FFFFFu} << 40);
  }
  static constexpr Extended FromUnsigned(std::uint64_t value) noexcept {
    if (value == 0) return {};
    const int zeros = std::countl_zero(value);
    return FromFields(false, static_cast<std::uint16_t>(kBias + 63 - zeros), value << zeros);
  }
  static constexpr Extended FromInteger(std::int64_t value) noexcept {
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const Extended result = FromUnsigned(magnitude);
    return value < 0 ? result.Negated() : result;
  }

  // Conversions out, rounded to nearest, ties to even, with subnormal results
  // where the value lies below the normal range and infinities beyond it.
  double ToDouble() const noexcept {
    const std::optional<std::uint64_t> bits = NarrowNormal(53, 11, 1023);
    return bits ? std::bit_cast<double>(*bits) : ToDoubleGeneral();
  }
  [[gnu::always_inline]] float ToSingle() const noexcept {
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

  [[gnu::always_inline]] friend Extended operator+(const Extended& a, const Extended& b) noexcept {
    if (const std::optional<Extended> sum = AddNormal(a, b)) return *sum;
    return AddGeneral(a, b);
  }
  friend Extended operator-(const Extended& a, const Extended& b) noexcept;
  [[gnu::always_inline]] friend Extended operator*(const Extended& a, const Extended& b) noexcept {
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
  [[gnu::always_inline]] static constexpr std::optional<Extended> MultiplyNormal(const Extended& a, const Extended& b) noexcept {
    constexpr int kMaxNormal = kSpecialExponent - 1;
    if (a.biasedExponent() == 0 || b.biasedExponent() == 0 || !a.IsFinite() || !b.IsFinite()) return std::nullopt;
    // Significands in [2^63, 2^64) give a product in [2^126, 2^128): a top
    // bit of 0 is made up by one shift.
    const Uint128 product = MultiplyFull(a.significand_, b.significand_);
    const int low = static_cast<int>(1 - (product.high >> 63));
    const Uint128 normalised{(product.high << low) | ((product.low >> 63) & static_cast<std::uint64_t>(low)),
                             product.low << low};
    int exponent = a.biasedExponent() + b.biasedExponent() - kBias + 1 - low;
    if (exponent < 1 || exponent > kMaxNormal) return std::nullopt;
    // Round half to even without a branch on the data: up when the dropped
    // half is set and anything below it, or the last kept bit, is set too.
    const std::uint64_t half = normalised.low >> 63;
    const std::uint64_t beyondHalf = (normalised.low << 1) != 0 ? 1u : 0u;
    std::uint64_t kept = normalised.high + (half & (beyondHalf | (normalised.high & 1u)));
    if (kept == 0) {  // carried out of 64 bits
      kept = kLeadingBit;
      if (++exponent > kMaxNormal) return std::nullopt;
    }
    return FromFields(a.negative() != b.negative(), static_cast<std::uint16_t>(exponent), kept);
  }
  static Extended MultiplyGeneral(const Extended& a, const Extended& b) noexcept;

  // The sum of two normal values of the same sign whose exponents lie less
  // than 64 apart and whose result stays normal: the smaller significand
  // aligned into 128 bits loses nothing (its lowest bit is 0, so a carry's
  // shift loses nothing either), and the sum is exact before it is rounded
  // in place. The same bits as AddGeneral, which handles the rest.
  [[gnu::always_inline]] static constexpr std::optional<Extended> AddNormal(const Extended& a, const Extended& b) noexcept {
    constexpr int kMaxNormal = kSpecialExponent - 1;
    if (a.negative() != b.negative() || a.biasedExponent() == 0 || b.biasedExponent() == 0 || !a.IsFinite() ||
        !b.IsFinite()) {
      return std::nullopt;
    }
    const bool aLarger = !a.MagnitudeBelow(b);
    const Extended& larger = aLarger ? a : b;
    const Extended& smaller = aLarger ? b : a;
    const int distance = larger.biasedExponent() - smaller.biasedExponent();
    if (distance > 63) return std::nullopt;
    std::uint64_t high = larger.significand_ + (smaller.significand_ >> distance);
    std::uint64_t low = distance == 0 ? 0 : smaller.significand_ << (64 - distance);
    int exponent = larger.biasedExponent();
    if (high < larger.significand_) {  // carried out of 64 bits: one shift right, of a 0 bit
      low = (high << 63) | (low >> 1);
      high = kLeadingBit | (high >> 1);
      ++exponent;
    }
    const std::uint64_t half = low >> 63;
    const std::uint64_t beyondHalf = (low << 1) != 0 ? 1u : 0u;
    std::uint64_t kept = high + (half & (beyondHalf | (high & 1u)));
    if (kept == 0) {  // carried out of 64 bits
      kept = kLeadingBit;
      ++exponent;
    }
    if (exponent > kMaxNormal) return std::nullopt;
    return FromFields(a.negative(), static_cast<std::uint16_t>(exponent), kept);
  }
  static Extended AddGeneral(const Extended& a, const Extended& b) noexcept;

  // The IEEE bits of this value rounded to a narrower format when the result
  // is a normal number of that format; nullopt otherwise (subnormal, zero,
  // overflow, not finite), which the general conversions handle.
  [[gnu::always_inline]] constexpr std::optional<std::uint64_t> NarrowNormal(int precision, int exponentBits, int maxExponent) const noexcept {
    const int exponent = biasedExponent() - kBias;
    if (biasedExponent() == 0 || !IsFinite() || exponent < 1 - maxExponent || exponent > maxExponent) return std::nullopt;
    const int dropped = 64 - precision;
    const std::uint64_t kept = significand_ >> dropped;
    const std::uint64_t half = (significand_ >> (dropped - 1)) & 1u;
    const std::uint64_t beyondHalf = (significand_ & ((std::uint64_t{1} << (dropped - 1)) - 1)) != 0 ? 1u : 0u;
    // Rounding up may carry into the exponent field, which is exactly the
    // next binade (or the infinity pattern past the largest value).
    const auto field = static_cast<std::uint64_t>(exponent + maxExponent);
    const int fractionBits = precision - 1;
    std::uint64_t bits = (field << fractionBits) + (kept & ((std::uint64_t{1} << fractionBits) - 1));
    bits += half & (beyondHalf | (kept & 1u));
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

// A double rounded to single precision, to nearest, ties to even, in integer
// arithmetic. Normal results are rounded here directly; the rest go through
// Extended, which gives the same bits.
inline float RoundToSingle(double value) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  if (exponent >= -126 && exponent <= 127) {
    constexpr int kDropped = 52 - 23;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t half = (fraction >> (kDropped - 1)) & 1u;
    const std::uint64_t beyondHalf = (fraction & ((std::uint64_t{1} << (kDropped - 1)) - 1)) != 0 ? 1u : 0u;
    // A carry out of the fraction moves into the exponent field, which is the
    // next binade, or the infinity pattern past the largest single.
    std::uint64_t single = (static_cast<std::uint64_t>(exponent + 127) << 23) + (fraction >> kDropped);
    single += half & (beyondHalf | (single & 1u));
    return std::bit_cast<float>(static_cast<std::uint32_t>(single | (bits >> 63) << 31));
  }
  return Extended::FromDouble(value).ToSingle();
}

}  // namespace kestrova::console
