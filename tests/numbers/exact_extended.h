// A slow, obviously right reference for the extended arithmetic that needs no
// floating-point unit: each finite value is an exact big integer times a
// power of two, the four operations are done exactly on those, and the exact
// result is rounded once to nearest, ties to even, into the format asked
// for. It runs alike on every platform.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "console/numbers/extended.h"
#include "tests/numbers/big_integer.h"

namespace kestrova::testing {

// (-1)^negative * n * 2^exponent.
struct ExactValue {
  bool negative = false;
  BigInteger n;
  int exponent = 0;
};

// A binary format: significand bits (the leading one included) and the
// exponents of the leading bit of its normal numbers.
struct BinaryFormat {
  int precision;
  int minExponent;
  int maxExponent;
};
inline constexpr BinaryFormat kExtendedBinary{64, 1 - console::Extended::kBias, console::Extended::kBias};
inline constexpr BinaryFormat kDoubleBinary{53, -1022, 1023};
inline constexpr BinaryFormat kSingleBinary{24, -126, 127};

// An exact value rounded into a format: significand * 2^(lead - precision + 1)
// for a normal result; a significand below 2^(precision - 1) is subnormal or zero.
struct RoundedValue {
  bool negative = false;
  bool overflow = false;
  int lead = 0;  // the exponent of the leading bit, for a normal result
  std::uint64_t significand = 0;
};

inline ExactValue ExactOf(const console::Extended& x) {  // finite
  const int biased = x.biasedExponent() == 0 ? 1 : x.biasedExponent();
  return {x.negative(), Big(x.significand()), biased - console::Extended::kBias - 63};
}

// A finite IEEE value of `fractionBits` stored fraction bits.
inline ExactValue ExactOfIeee(std::uint64_t bits, int fractionBits, int exponentBits, int maxExponent) {
  const std::uint64_t field = (bits >> fractionBits) & ((std::uint64_t{1} << exponentBits) - 1);
  std::uint64_t significand = bits & ((std::uint64_t{1} << fractionBits) - 1);
  if (field != 0) significand |= std::uint64_t{1} << fractionBits;
  const int exponent = static_cast<int>(field == 0 ? 1 : field) - maxExponent - fractionBits;
  return {((bits >> (fractionBits + exponentBits)) & 1u) != 0, Big(significand), exponent};
}

inline RoundedValue RoundExact(const ExactValue& v, const BinaryFormat& format) {
  RoundedValue r{v.negative, false, format.minExponent, 0};
  if (v.n.empty()) return r;
  const int lead = v.exponent + BitLength(v.n) - 1;
  int quantum = std::max(lead, format.minExponent) - (format.precision - 1);  // of the last bit kept
  const int dropped = quantum - v.exponent;
  if (dropped <= 0) {
    r.significand = BitsFrom(ShiftedLeft(v.n, -dropped), 0);  // exact
  } else {
    r.significand = BitsFrom(v.n, dropped);
    const bool half = Bit(v.n, dropped - 1);
    if (half && (AnyBitBelow(v.n, dropped - 1) || (r.significand & 1u) != 0)) {
      const std::uint64_t allOnes = ~std::uint64_t{0} >> (64 - format.precision);
      if (r.significand == allOnes) {  // carried into the next binade
        r.significand = std::uint64_t{1} << (format.precision - 1);
        ++quantum;
      } else {
        ++r.significand;
      }
    }
  }
  r.lead = quantum + format.precision - 1;
  r.overflow = (r.significand >> (format.precision - 1)) != 0 && r.lead > format.maxExponent;
  return r;
}

inline console::Extended ToExtended(const RoundedValue& r) {
  if (r.overflow) return console::Extended::Infinity(r.negative);
  const bool normal = (r.significand >> 63) != 0;
  const int biased = normal ? r.lead + console::Extended::kBias : 0;
  return console::Extended::FromFields(r.negative, static_cast<std::uint16_t>(biased), r.significand);
}

// The IEEE bits of a rounded value in a format of `exponentBits` exponent bits.
inline std::uint64_t ToIeeeBits(const RoundedValue& r, const BinaryFormat& format, int exponentBits) {
  const int fractionBits = format.precision - 1;
  const std::uint64_t sign = r.negative ? std::uint64_t{1} << (fractionBits + exponentBits) : 0;
  if (r.overflow) return sign | ((std::uint64_t{1} << exponentBits) - 1) << fractionBits;
  const bool normal = (r.significand >> fractionBits) != 0;
  const std::uint64_t field = normal ? static_cast<std::uint64_t>(r.lead + format.maxExponent) : 0;
  return sign | field << fractionBits | (r.significand & ((std::uint64_t{1} << fractionBits) - 1));
}

// a + b. An operand more than 200 binades below the other stands in the
// result only as a trace far below its rounding place, and any value that
// small gives the same rounding: it is taken as the one bit 200 binades
// down, which keeps the numbers short.
inline ExactValue ExactSum(ExactValue a, ExactValue b) {
  const int leadA = a.exponent + BitLength(a.n) - 1;
  const int leadB = b.exponent + BitLength(b.n) - 1;
  if (leadB < leadA - 200) b = {b.negative, {1}, leadA - 200};
  if (leadA < leadB - 200) a = {a.negative, {1}, leadB - 200};
  const int low = std::min(a.exponent, b.exponent);
  const BigInteger x = ShiftedLeft(a.n, a.exponent - low);
  const BigInteger y = ShiftedLeft(b.n, b.exponent - low);
  if (a.negative == b.negative) return {a.negative, Sum(x, y), low};
  const int order = Compare(x, y);
  if (order == 0) return {false, {}, low};  // x - x is +0 when rounding to nearest
  return order > 0 ? ExactValue{a.negative, Difference(x, y), low} : ExactValue{b.negative, Difference(y, x), low};
}

inline ExactValue ExactProduct(const ExactValue& a, const ExactValue& b) {
  return {a.negative != b.negative, Product(a.n, b.n), a.exponent + b.exponent};
}

// a / b, b not zero: 130 more bits than b's leave at least 66 in the
// quotient, and a remainder becomes one more set bit below them.
inline ExactValue ExactQuotient(const ExactValue& a, const ExactValue& b) {
  constexpr int kExtraBits = 130;
  bool remainder = false;
  BigInteger quotient = Quotient(ShiftedLeft(a.n, kExtraBits), b.n, remainder);
  int exponent = a.exponent - b.exponent - kExtraBits;
  if (remainder) {
    quotient = ShiftedLeft(quotient, 1);
    quotient[0] |= 1u;
    --exponent;
  }
  return {a.negative != b.negative, quotient, exponent};
}

}  // namespace kestrova::testing
