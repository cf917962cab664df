// Extended precision: a sign, a 15-bit biased exponent and a 64-bit
// significand with an explicit leading bit, the layout of the 80-bit
// floating-point format. All arithmetic is done on integers, rounds to
// nearest with ties to even, and so gives the same bits on every platform and
// under any rounding mode the process may have set.
//
// Fast paths (off in the exact-only build, console/fast_paths.h): each
// operator's XxxNormal must give the bits of XxxGeneral, NarrowNormal those
// of ToDoubleGeneral and ToSingleGeneral, the in-line widening of a normal
// double or single that of WidenGeneral, and RoundToSingle's direct rounding
// that of Extended::FromDouble(value).ToSingle().
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "console/fast_paths.h"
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
    value.signAndExponent_ = static_cast<std::uint32_t>((negative ? kSignBit : 0u) | (biasedExponent & std::uint64_t{kSpecialExponent}));
    value.significand_ = significand;
    return value;
  }

  // Exact conversions in.
  static Extended FromDouble(double value) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t field = (bits >> 52) & 0x7FF;
    if (!kFastPaths || field == 0 || field == 0x7FF) return WidenGeneral(bits, 52, 11, 1023);
    return FromFields((bits >> 63) != 0, static_cast<std::uint16_t>(field - 1023 + kBias), kLeadingBit | bits << 11);
  }
  [[gnu::always_inline]] static Extended FromSingle(float value) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t field = (bits >> 23) & 0xFF;
    if (!kFastPaths || field - 1 >= 0xFE) return WidenGeneral(bits, 23, 8, 127);  // field 0 or 0xFF
    // The 23 fraction bits go to the top of the significand, below the
    // leading bit; the exponent's lowest bit lands on the leading bit, which
    // is set anyway, and the bits above it leave the word.
    Extended result;
    result.signAndExponent_ = static_cast<std::uint32_t>(((bits >> 16) & kSignBit) | (field + (kBias - 127)));
    result.significand_ = kLeadingBit | std::uint64_t{bits} << 40;
    return result;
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
    const std::optional<std::uint64_t> bits = kFastPaths ? NarrowNormal(53, 11, 1023) : std::nullopt;
    return bits ? std::bit_cast<double>(*bits) : ToDoubleGeneral(*this);
  }
  [[gnu::always_inline]] float ToSingle() const noexcept {
    const std::optional<std::uint64_t> bits = kFastPaths ? NarrowNormal(24, 8, 127) : std::nullopt;
    return bits ? std::bit_cast<float>(static_cast<std::uint32_t>(*bits)) : ToSingleGeneral(*this);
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
    if (const std::optional<Extended> sum = kFastPaths ? AddNormal(a, b) : std::nullopt) return *sum;
    return AddGeneral(a, b);
  }
  [[gnu::always_inline]] friend Extended operator-(const Extended& a, const Extended& b) noexcept {
    if (const std::optional<Extended> difference = kFastPaths ? SubtractNormal(a, b) : std::nullopt) return *difference;
    return SubtractGeneral(a, b);
  }
  [[gnu::always_inline]] friend Extended operator*(const Extended& a, const Extended& b) noexcept {
    if (const std::optional<Extended> product = kFastPaths ? MultiplyNormal(a, b) : std::nullopt) return *product;
    return MultiplyGeneral(a, b);
  }
  [[gnu::always_inline]] friend Extended operator/(const Extended& a, const Extended& b) noexcept {
    if (const std::optional<Extended> quotient = kFastPaths ? DivideNormal(a, b) : std::nullopt) return *quotient;
    return DivideGeneral(a, b);
  }

  friend constexpr bool operator==(const Extended&, const Extended&) noexcept = default;  // same bits

 private:
  // The product of two normal values whose result stays normal, rounded in
  // place: the exact 128-bit product, its top 64 bits kept, the rest deciding.
  // Inline, so that a chain of products stays in registers; it gives the same
  // bits as MultiplyGeneral, which handles everything else.
  [[gnu::always_inline]] static constexpr std::optional<Extended> MultiplyNormal(const Extended& a,
                                                                                 const Extended& b) noexcept {
    constexpr int kMaxNormal = kSpecialExponent - 1;
    if (!a.IsNormal() || !b.IsNormal()) return std::nullopt;
    // Significands in [2^63, 2^64) give a product in [2^126, 2^128): a top
    // bit of 0 is made up by one shift.
    const Uint128 product = MultiplyFull(a.significand_, b.significand_);
    const int low = static_cast<int>(1 - (product.high >> 63));
    const Uint128 normalised{(product.high << low) | ((product.low >> 63) & static_cast<std::uint64_t>(low)),
                             product.low << low};
    int exponent = a.biasedExponent() + b.biasedExponent() - kBias + 1 - low;
    if (static_cast<unsigned>(exponent - 1) >= kMaxNormal) return std::nullopt;  // below 1 or above kMaxNormal
    std::uint64_t kept = normalised.high + RoundsUp(normalised.high, normalised.low);
    if (kept == 0) {  // carried out of 64 bits
      kept = kLeadingBit;
      if (++exponent > kMaxNormal) return std::nullopt;
    }
    return FromSignWord((a.signAndExponent_ ^ b.signAndExponent_) & kSignBit, exponent, kept);
  }
  static Extended MultiplyGeneral(Extended a, Extended b) noexcept;  // by value: in registers

  // The sum of two normal values of the same sign whose exponents lie less
  // than 64 apart and whose result stays normal: the significand of the
  // smaller exponent aligned into 128 bits loses nothing (its lowest bit is
  // 0, so a carry's shift loses nothing either), and the sum is exact before
  // it is rounded in place. With equal exponents either order gives the same
  // sum. The same bits as AddGeneral, which handles the rest.
  [[gnu::always_inline]] static constexpr std::optional<Extended> AddNormal(const Extended& a,
                                                                            const Extended& b) noexcept {
    constexpr int kMaxNormal = kSpecialExponent - 1;
    if (a.negative() != b.negative() || !a.IsNormal() || !b.IsNormal()) return std::nullopt;
    const bool aFirst = a.biasedExponent() >= b.biasedExponent();
    const std::uint64_t larger = aFirst ? a.significand_ : b.significand_;
    const std::uint64_t smaller = aFirst ? b.significand_ : a.significand_;
    int exponent = aFirst ? a.biasedExponent() : b.biasedExponent();
    const int distance = exponent - (aFirst ? b.biasedExponent() : a.biasedExponent());
    if (distance > 63) return std::nullopt;
    std::uint64_t high = larger + (smaller >> distance);
    // The bits shifted out, at the top of a word; two shifts, so that a
    // distance of 0 shifts out nothing without a branch.
    std::uint64_t low = (smaller << 1) << (63 - distance);
    if (high < larger) {  // carried out of 64 bits: one shift right, of a 0 bit
      low = (high << 63) | (low >> 1);
      high = kLeadingBit | (high >> 1);
      ++exponent;
    }
    std::uint64_t kept = high + RoundsUp(high, low);
    if (kept == 0) {  // carried out of 64 bits
      kept = kLeadingBit;
      ++exponent;
    }
    if (exponent > kMaxNormal) return std::nullopt;
    return FromSignWord(a.signAndExponent_ & kSignBit, exponent, kept);
  }
  static Extended AddGeneral(Extended a, Extended b) noexcept;

  // The difference of two normal values of the same sign whose exponents lie
  // less than 64 apart and whose result stays normal: the smaller magnitude
  // aligned into 128 bits below the larger loses nothing, so the difference
  // is exact, and so is its shift to the top; it is rounded in place. An
  // exact zero goes to SubtractGeneral, which gives it its sign; so does all
  // else. The same bits as SubtractGeneral.
  [[gnu::always_inline]] static constexpr std::optional<Extended> SubtractNormal(const Extended& a,
                                                                                 const Extended& b) noexcept {
    if (a.negative() != b.negative() || !a.IsNormal() || !b.IsNormal()) return std::nullopt;
    const bool aFirst = !a.MagnitudeBelow(b);
    const Extended& larger = aFirst ? a : b;
    const Extended& smaller = aFirst ? b : a;
    const int distance = larger.biasedExponent() - smaller.biasedExponent();
    if (distance > 63) return std::nullopt;
    const Uint128 aligned{smaller.significand_ >> distance, (smaller.significand_ << 1) << (63 - distance)};
    const Uint128 difference = Subtract({larger.significand_, 0}, aligned);
    if (difference.high == 0 && difference.low == 0) return std::nullopt;
    const int zeros = LeadingZeros(difference);
    const Uint128 normalised = ShiftLeft(difference, zeros);
    int exponent = larger.biasedExponent() - zeros;
    if (exponent < 1) return std::nullopt;
    std::uint64_t kept = normalised.high + RoundsUp(normalised.high, normalised.low);
    if (kept == 0) {  // carried out of 64 bits, back to the larger's exponent at most
      kept = kLeadingBit;
      ++exponent;
    }
    // a - b is -(b - a) when b is the larger.
    const std::uint64_t sign = (a.signAndExponent_ & kSignBit) ^ (aFirst ? 0 : kSignBit);
    return FromSignWord(sign, exponent, kept);
  }
  static Extended SubtractGeneral(Extended a, Extended b) noexcept;

  // The quotient of two normal values whose result stays normal. Their
  // significands A and B lie in [2^63, 2^64); the whole part of A / B (0 or
  // 1) and 64 bits of the rest by one wide division, whose remainder gives
  // the bits after them, exactly. Rounded in place: the same bits as
  // DivideGeneral, which handles everything else.
  [[gnu::always_inline]] static constexpr std::optional<Extended> DivideNormal(const Extended& a,
                                                                               const Extended& b) noexcept {
    constexpr int kMaxNormal = kSpecialExponent - 1;
    if (!a.IsNormal() || !b.IsNormal()) return std::nullopt;
    const std::uint64_t divisor = b.significand_;
    const std::uint64_t whole = a.significand_ >= divisor ? 1u : 0u;
    const WideQuotient part = DivideWide(a.significand_ - whole * divisor, 0, divisor);
    int exponent = a.biasedExponent() - b.biasedExponent() + kBias - 1 + static_cast<int>(whole);
    if (static_cast<unsigned>(exponent - 1) >= kMaxNormal) return std::nullopt;  // below 1 or above kMaxNormal
    std::uint64_t kept = 0;
    std::uint64_t dropped = 0;  // the bits after `kept`, at the top of a word; the lowest bit set for any beyond
    if (whole != 0) {
      // 1.q: the last bit of q is dropped, with the remainder beyond it.
      kept = kLeadingBit | (part.quotient >> 1);
      dropped = (part.quotient << 63) | (part.remainder != 0 ? 1u : 0u);
    } else {
      // 0.q with q at least 2^63: twice the remainder gives the next bit.
      kept = part.quotient;
      const std::uint64_t rest = divisor - part.remainder;  // twice the remainder reaches the divisor from here
      const bool nextBit = part.remainder >= rest;
      const bool beyond = nextBit ? part.remainder != rest : part.remainder != 0;
      dropped = (nextBit ? kLeadingBit : 0u) | (beyond ? 1u : 0u);
    }
    kept += RoundsUp(kept, dropped);
    if (kept == 0) {  // carried out of 64 bits
      kept = kLeadingBit;
      if (++exponent > kMaxNormal) return std::nullopt;
    }
    return FromSignWord((a.signAndExponent_ ^ b.signAndExponent_) & kSignBit, exponent, kept);
  }
  static Extended DivideGeneral(Extended a, Extended b) noexcept;

  // The IEEE bits of this value rounded to a narrower format when the result
  // is a normal number of that format; nullopt otherwise (subnormal, zero,
  // overflow, not finite), which the general conversions handle.
  [[gnu::always_inline]] constexpr std::optional<std::uint64_t> NarrowNormal(int precision, int exponentBits,
                                                                             int maxExponent) const noexcept {
    // One unsigned comparison keeps the normal range of the narrower format,
    // which lies well inside this one's: zeros, subnormals, infinities and
    // NaNs all fall outside it.
    const int lowest = kBias + 1 - maxExponent;
    if (static_cast<unsigned>(biasedExponent() - lowest) > static_cast<unsigned>(2 * maxExponent - 1)) {
      return std::nullopt;
    }
    const int fractionBits = precision - 1;
    const std::uint64_t kept = significand_ >> (64 - precision);  // the leading bit included
    // The leading bit adds one to the field below it, which is the biased
    // exponent; a carry out of rounding moves it on to the next binade, or
    // to the infinity pattern past the largest value.
    const auto fieldBelow = static_cast<std::uint64_t>(biasedExponent() - kBias + maxExponent - 1);
    const std::uint64_t bits = (fieldBelow << fractionBits) + kept + RoundsUp(kept, significand_ << precision);
    if ((bits >> fractionBits) == (std::uint64_t{1} << exponentBits) - 1) return std::nullopt;  // overflow
    return bits | (signAndExponent_ & kSignBit) << (fractionBits + exponentBits - 15);
  }
  // A normal result from its sign as stored (kSignBit or 0), an exponent
  // already known to lie from 1 to kSpecialExponent - 1, and its significand.
  static constexpr Extended FromSignWord(std::uint64_t sign, int biasedExponent, std::uint64_t significand) noexcept {
    Extended value;
    value.signAndExponent_ = static_cast<std::uint32_t>(sign | static_cast<std::uint64_t>(biasedExponent));
    value.significand_ = significand;
    return value;
  }
  // 1 when a value whose kept bits end in those of `kept` and whose dropped
  // bits stand at the top of `dropped` rounds up, to nearest, ties to even,
  // else 0: up when the dropped bits are above one half (2^63 here), or
  // exactly one half and the kept value odd.
  static constexpr std::uint64_t RoundsUp(std::uint64_t kept, std::uint64_t dropped) noexcept {
    return dropped > kLeadingBit - (kept & 1u) ? 1u : 0u;
  }
  // Whether the biased exponent is neither 0 (zeros, subnormals) nor
  // kSpecialExponent (infinities, NaNs).
  constexpr bool IsNormal() const noexcept {
    return static_cast<std::uint16_t>(biasedExponent() - 1) < kSpecialExponent - 1;
  }
  // Static, taking the value itself: a call then finds it in registers.
  static double ToDoubleGeneral(Extended value) noexcept;
  static float ToSingleGeneral(Extended value) noexcept;
  static Extended WidenGeneral(std::uint64_t bits, int fractionBits, int exponentBits, int maxExponent) noexcept;

  static constexpr std::uint64_t kSignBit = 0x8000u;

  // The sign bit above the 15 exponent bits, as stored in the 80-bit format.
  // With the significand a value is two words and travels in registers; a
  // field narrower than the significand also keeps the compiler from
  // packing the two into one vector register, and out again, at every step.
  std::uint32_t signAndExponent_ = 0;
  std::uint64_t significand_ = 0;
};

// A double rounded to single precision, to nearest, ties to even, in integer
// arithmetic. Normal results are rounded here directly; the rest go through
// Extended, which gives the same bits.
inline float RoundToSingle(double value) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  if (kFastPaths && exponent >= -126 && exponent <= 127) {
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
