#include "console/numbers/extended.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace kestrova::console {
namespace {

// Shifts right and keeps a trace of every bit shifted out in the lowest bit,
// which lies far below any rounding position.
constexpr Uint128 ShiftRightSticky(const Uint128& v, int count) noexcept {
  Uint128 shifted = ShiftRight(v, count);
  if (AnyBitBelow(v, count)) shifted.low |= 1u;
  return shifted;
}

// --- Working form and rounding -----------------------------------------------

// A finite, non-zero value: significand * 2^(exponent - 127), bit 127 set.
struct Unpacked {
  bool negative = false;
  int exponent = 0;
  Uint128 significand;
};

// A binary format: significand bits (leading bit included) and the exponent
// range of its normal numbers.
struct Format {
  int precision;
  int minExponent;
  int maxExponent;
};

constexpr Format kExtendedFormat{64, 1 - Extended::kBias, Extended::kBias};
constexpr Format kDoubleFormat{53, -1022, 1023};
constexpr Format kSingleFormat{24, -126, 127};

// A value rounded to a format: significand * 2^(exponent - precision + 1).
// A significand below 2^(precision - 1) is subnormal (exponent is then the
// format's minimum) or zero.
struct Rounded {
  bool negative = false;
  bool overflow = false;
  int exponent = 0;
  std::uint64_t significand = 0;
};

// Rounds to nearest, ties to even, in one step from the exact (or exactly
// sticky) working value, so no double rounding happens on the way to a
// subnormal.
constexpr Rounded Round(const Unpacked& value, const Format& format) noexcept {
  Rounded result{value.negative, false, value.exponent, 0};
  std::uint64_t kept = 0;
  bool half = false;
  bool beyondHalf = false;
  if (result.exponent >= format.minExponent) {
    // A normal result keeps the top `precision` bits of the high word.
    const int droppedHigh = 64 - format.precision;
    const Uint128& bits = value.significand;
    kept = bits.high >> droppedHigh;
    if (droppedHigh == 0) {
      half = (bits.low >> 63) != 0;
      beyondHalf = (bits.low << 1) != 0;
    } else {
      half = ((bits.high >> (droppedHigh - 1)) & 1u) != 0;
      beyondHalf = ((bits.high & ((std::uint64_t{1} << (droppedHigh - 1)) - 1)) | bits.low) != 0;
    }
  } else {
    // Past 129 dropped bits everything is sticky; 130 stands for any more.
    const int dropped = std::min(128 - format.precision + (format.minExponent - result.exponent), 130);
    result.exponent = format.minExponent;
    kept = ShiftRight(value.significand, dropped).low;
    half = BitAt(value.significand, dropped - 1);
    beyondHalf = AnyBitBelow(value.significand, dropped - 1);
  }
  if (half && (beyondHalf || (kept & 1u) != 0)) {
    const std::uint64_t allOnes = format.precision == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << format.precision) - 1;
    if (kept == allOnes) {
      kept = std::uint64_t{1} << (format.precision - 1);
      ++result.exponent;
    } else {
      ++kept;
    }
  }
  result.significand = kept;
  result.overflow = result.exponent > format.maxExponent;
  return result;
}

constexpr bool IsNormal(const Rounded& r, const Format& format) noexcept {
  return (r.significand >> (format.precision - 1)) != 0;
}

Extended PackExtended(const Rounded& r) noexcept {
  if (r.overflow) return Extended::Infinity(r.negative);
  const auto biased = IsNormal(r, kExtendedFormat) ? static_cast<std::uint16_t>(r.exponent + Extended::kBias) : std::uint16_t{0};
  return Extended::FromFields(r.negative, biased, r.significand);
}

Extended RoundToExtended(const Unpacked& value) noexcept { return PackExtended(Round(value, kExtendedFormat)); }

// The IEEE bits of a rounded value in a format with `exponentBits` exponent bits.
constexpr std::uint64_t PackIeee(const Rounded& r, const Format& format, int exponentBits) noexcept {
  const int fractionBits = format.precision - 1;
  const std::uint64_t sign = r.negative ? std::uint64_t{1} << (fractionBits + exponentBits) : 0;
  const std::uint64_t maxField = (std::uint64_t{1} << exponentBits) - 1;
  if (r.overflow) return sign | (maxField << fractionBits);
  const std::uint64_t field = IsNormal(r, format) ? static_cast<std::uint64_t>(r.exponent + format.maxExponent) : 0;
  const std::uint64_t fraction = r.significand & ((std::uint64_t{1} << fractionBits) - 1);
  return sign | (field << fractionBits) | fraction;
}

constexpr Unpacked Unpack(const Extended& value) noexcept {
  if (value.biasedExponent() != 0) {
    return {value.negative(), value.biasedExponent() - Extended::kBias, {value.significand(), 0}};
  }
  const int zeros = std::countl_zero(value.significand());
  return {value.negative(), 1 - Extended::kBias - zeros, {value.significand() << zeros, 0}};
}

Extended Zero(bool negative) noexcept { return Extended::FromFields(negative, 0, 0); }

Extended Quieted(const Extended& nan) noexcept {
  return Extended::FromFields(nan.negative(), nan.biasedExponent(), nan.significand() | (Extended::kLeadingBit >> 1));
}

// A NaN operand passes through, made quiet; of two NaNs the one with the
// larger significand wins.
Extended PropagateNaN(const Extended& a, const Extended& b) noexcept {
  if (!a.IsNaN()) return Quieted(b);
  if (!b.IsNaN()) return Quieted(a);
  const Extended qa = Quieted(a);
  const Extended qb = Quieted(b);
  return qb.significand() > qa.significand() ? qb : qa;
}

// Converts a NaN to a narrower format's bits: quiet, sign and top payload kept.
constexpr std::uint64_t NarrowNaN(const Extended& nan, const Format& format, int exponentBits) noexcept {
  const int fractionBits = format.precision - 1;
  const std::uint64_t sign = nan.negative() ? std::uint64_t{1} << (fractionBits + exponentBits) : 0;
  const std::uint64_t maxField = (std::uint64_t{1} << exponentBits) - 1;
  const std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;
  const std::uint64_t payload = (nan.significand() >> (64 - format.precision)) & fractionMask;
  return sign | (maxField << fractionBits) | payload | (std::uint64_t{1} << (fractionBits - 1));
}

// An IEEE value with `fractionBits` stored fraction bits, widened exactly.
Extended Widen(std::uint64_t bits, int fractionBits, int exponentBits, int maxExponent) noexcept {
  const bool negative = ((bits >> (fractionBits + exponentBits)) & 1u) != 0;
  const std::uint64_t maxField = (std::uint64_t{1} << exponentBits) - 1;
  const std::uint64_t field = (bits >> fractionBits) & maxField;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << fractionBits) - 1);
  const int toTop = 63 - fractionBits;
  if (field == maxField) {
    if (fraction == 0) return Extended::Infinity(negative);
    return Extended::FromFields(negative, Extended::kSpecialExponent,
                                Extended::kLeadingBit | (Extended::kLeadingBit >> 1) | (fraction << toTop));
  }
  if (field == 0) {
    if (fraction == 0) return Zero(negative);
    const int zeros = std::countl_zero(fraction);
    const int exponent = (1 - maxExponent) - (zeros - toTop);  // of the leading bit
    return Extended::FromFields(negative, static_cast<std::uint16_t>(exponent + Extended::kBias), fraction << zeros);
  }
  const int exponent = static_cast<int>(field) - maxExponent;
  return Extended::FromFields(negative, static_cast<std::uint16_t>(exponent + Extended::kBias),
                              Extended::kLeadingBit | (fraction << toTop));
}

Extended AddMagnitudes(Unpacked larger, const Unpacked& smaller) noexcept {
  const Uint128 aligned = ShiftRightSticky(smaller.significand, larger.exponent - smaller.exponent);
  Uint128 sum = Add(larger.significand, aligned);
  if (Below(sum, larger.significand)) {  // carried out of bit 127
    sum = ShiftRightSticky(sum, 1);
    sum.high |= Extended::kLeadingBit;
    ++larger.exponent;
  }
  larger.significand = sum;
  return RoundToExtended(larger);
}

// With exponents two or more apart the difference loses at most one leading
// bit, so the sticky bit stays far below the rounding position; nearer
// exponents lose nothing in the alignment.
Extended SubtractMagnitudes(Unpacked larger, const Unpacked& smaller) noexcept {
  const Uint128 aligned = ShiftRightSticky(smaller.significand, larger.exponent - smaller.exponent);
  const Uint128 difference = Subtract(larger.significand, aligned);
  if (difference.high == 0 && difference.low == 0) return Zero(false);  // x - x is +0 when rounding to nearest
  const int zeros = LeadingZeros(difference);
  larger.significand = ShiftLeft(difference, zeros);
  larger.exponent -= zeros;
  return RoundToExtended(larger);
}

constexpr bool MagnitudeBelow(const Unpacked& a, const Unpacked& b) noexcept {
  return a.exponent != b.exponent ? a.exponent < b.exponent : Below(a.significand, b.significand);
}

}  // namespace

Extended Extended::WidenGeneral(std::uint64_t bits, int fractionBits, int exponentBits, int maxExponent) noexcept {
  return Widen(bits, fractionBits, exponentBits, maxExponent);
}

double Extended::ToDoubleGeneral(Extended value) noexcept {
  if (value.IsNaN()) return std::bit_cast<double>(NarrowNaN(value, kDoubleFormat, 11));
  if (value.IsInfinite() || value.IsZero()) {
    const std::uint64_t sign = value.negative() ? std::uint64_t{1} << 63 : 0;
    return std::bit_cast<double>(sign | (value.IsZero() ? 0 : std::uint64_t{0x7FF} << 52));
  }
  return std::bit_cast<double>(PackIeee(Round(Unpack(value), kDoubleFormat), kDoubleFormat, 11));
}

float Extended::ToSingleGeneral(Extended value) noexcept {
  if (value.IsNaN()) return std::bit_cast<float>(static_cast<std::uint32_t>(NarrowNaN(value, kSingleFormat, 8)));
  if (value.IsInfinite() || value.IsZero()) {
    const std::uint32_t sign = value.negative() ? std::uint32_t{1} << 31 : 0;
    return std::bit_cast<float>(sign | (value.IsZero() ? 0 : std::uint32_t{0xFF} << 23));
  }
  const std::uint64_t bits = PackIeee(Round(Unpack(value), kSingleFormat), kSingleFormat, 8);
  return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

Extended Extended::AddGeneral(Extended a, Extended b) noexcept {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  if (a.IsInfinite()) return b.IsInfinite() && b.negative() != a.negative() ? Extended::DefaultNaN() : a;
  if (b.IsInfinite()) return b;
  if (a.IsZero()) return b.IsZero() ? Zero(a.negative() && b.negative()) : b;
  if (b.IsZero()) return a;
  Unpacked larger = Unpack(a);
  Unpacked smaller = Unpack(b);
  if (console::MagnitudeBelow(larger, smaller)) std::swap(larger, smaller);
  return a.negative() == b.negative() ? AddMagnitudes(larger, smaller) : SubtractMagnitudes(larger, smaller);
}

Extended Extended::SubtractGeneral(Extended a, Extended b) noexcept {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  return a + b.Negated();
}

Extended Extended::MultiplyGeneral(Extended a, Extended b) noexcept {
  const bool negative = a.negative() != b.negative();
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  if (a.IsInfinite() || b.IsInfinite()) {
    return a.IsZero() || b.IsZero() ? Extended::DefaultNaN() : Extended::Infinity(negative);
  }
  if (a.IsZero() || b.IsZero()) return Zero(negative);
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  // Both significands lie in [2^63, 2^64), so the exact product lies in
  // [2^126, 2^128): at most one shift normalises it.
  Unpacked product{negative, ua.exponent + ub.exponent, MultiplyFull(ua.significand.high, ub.significand.high)};
  if ((product.significand.high & Extended::kLeadingBit) != 0) {
    ++product.exponent;
  } else {
    product.significand = ShiftLeft(product.significand, 1);
  }
  return RoundToExtended(product);
}

Extended Extended::DivideGeneral(Extended a, Extended b) noexcept {
  const bool negative = a.negative() != b.negative();
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  if (a.IsInfinite()) return b.IsInfinite() ? Extended::DefaultNaN() : Extended::Infinity(negative);
  if (b.IsInfinite()) return Zero(negative);
  if (b.IsZero()) return a.IsZero() ? Extended::DefaultNaN() : Extended::Infinity(negative);
  if (a.IsZero()) return Zero(negative);
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  // The quotient floor(A * 2^65 / B) of two significands A and B in
  // [2^63, 2^64): 66 bits, of which at least 65 are significant, one more
  // than the result keeps; the remainder tells whether anything lies beyond.
  // It comes in three parts: the whole part of A / B (0 or 1), 64 bits of the
  // rest by one wide division, and a last bit.
  constexpr int kQuotientBits = 66;
  const std::uint64_t divisor = ub.significand.high;
  const std::uint64_t dividend = ua.significand.high;
  const std::uint64_t whole = dividend >= divisor ? 1u : 0u;
  const WideQuotient middle = DivideWide(dividend - whole * divisor, 0, divisor);
  const std::uint64_t rest = divisor - middle.remainder;  // twice the remainder reaches the divisor from here
  const std::uint64_t lastBit = middle.remainder >= rest ? 1u : 0u;
  const std::uint64_t remainder = lastBit != 0 ? middle.remainder - rest : middle.remainder << 1;
  const Uint128 quotient{(whole << 1) | (middle.quotient >> 63), (middle.quotient << 1) | lastBit};
  const int zeros = LeadingZeros(quotient);
  Unpacked result{negative, ua.exponent - ub.exponent + (kQuotientBits - 4) - zeros, ShiftLeft(quotient, zeros)};
  if (remainder != 0) result.significand.low |= 1u;
  return RoundToExtended(result);
}

}  // namespace kestrova::console
