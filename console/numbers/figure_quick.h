// The figure rule's fast path: the figure of a number of a common size
// straight from its digits, or nothing where the general steps must decide.
// It must give the figure that the general reading (ReadDecimal without
// ReadCompact) and the general steps (SetDecimalValue without
// ExactDoubleValue, then RoundToSingle) give for the same line; the
// exact-only build (console/fast_paths.h) does not take it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/numbers/figure_scan.h"
#include "console/numbers/uint128.h"

namespace kestrova::console::figure {

// The value v = digits * 10^k (|k| <= 27, digits below 10^18) is taken as the
// top 64 bits of digits * P, where P is 5^k (exact) for k >= 0 and
// ceil(2^t / 5^-k) in [2^63, 2^64) for k < 0: the truncation and the rounded
// reciprocal are each off by less than 2^-63 of the value, 4 units of the
// last of the 64 bits at most. The general steps (extended precision, then
// double, then single) give round(v) to a figure unless a halfway point
// between two figures lies within 2^-51 of v (the double's rounding, 2^-53,
// and the extended steps, far below it), which is less than 2^13 of those
// units. So when the 40 bits below the figure's 24 lie more than 2^16 units
// from their half, the figure is v rounded from these bits; nearer, the
// general steps decide.

struct PowerFactor {
  std::uint64_t value;  // 10^k is value * 2^-shift, exactly for k >= 0, rounded up for k < 0
  int shift;
};

inline constexpr int kMaxQuickPower = 27;  // 5^27 < 2^63
inline constexpr auto kQuickPowers = [] {
  std::array<PowerFactor, 2 * kMaxQuickPower + 1> factors{};
  std::uint64_t five = 1;
  for (int j = 0; j <= kMaxQuickPower; ++j, five *= 5) {
    factors[static_cast<std::size_t>(kMaxQuickPower + j)] = {five, -j};
    if (j == 0) continue;
    const int t = 63 + static_cast<int>(std::bit_width(five));
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    for (int bit = t; bit >= 0; --bit) {  // long division of 2^t; the quotient fits 64 bits
      remainder = remainder * 2 + (bit == t ? 1u : 0u);
      quotient <<= 1;
      if (remainder >= five) {
        remainder -= five;
        quotient |= 1u;
      }
    }
    factors[static_cast<std::size_t>(kMaxQuickPower - j)] = {quotient + (remainder != 0 ? 1u : 0u), t + j};
  }
  return factors;
}();
static_assert(kQuickPowers[0].value >> 63 == 1 && kQuickPowers[kMaxQuickPower - 1].value >> 63 == 1);

// The figure of digits * 10^digitsExponent, digits below 10^18 and not zero.
inline std::optional<float> QuickFigure(std::uint64_t digits, std::int64_t digitsExponent, bool negative) noexcept {
  if (digitsExponent > kMaxQuickPower || digitsExponent < -kMaxQuickPower) return std::nullopt;
  const PowerFactor& factor = kQuickPowers[static_cast<std::size_t>(kMaxQuickPower + digitsExponent)];
  const Uint128 product = MultiplyFull(digits, factor.value);  // below 2^124, not zero
  const int zeros = LeadingZeros(product);
  const std::uint64_t top = ShiftLeft(product, zeros).high;
  constexpr std::uint64_t kBelowMask = (std::uint64_t{1} << 40) - 1;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 39;
  constexpr std::uint64_t kMargin = std::uint64_t{1} << 16;
  const std::uint64_t below = top & kBelowMask;
  if (below - (kHalf - kMargin) <= 2 * kMargin) return std::nullopt;
  // v is at least 10^-27, far above the subnormals; from 2^127 up, where
  // rounding may reach the overflow, the general steps decide.
  const int exponent = 127 - zeros - factor.shift;  // of the leading bit
  if (exponent >= 127) return std::nullopt;
  std::uint32_t bits = (static_cast<std::uint32_t>(exponent + 127) << 23) + static_cast<std::uint32_t>((top >> 40) & 0x7FFFFFu);
  bits += below > kHalf ? 1u : 0u;  // a carry moves into the next binade
  if (negative) bits |= 0x80000000u;
  return std::bit_cast<float>(bits);
}

inline std::optional<float> QuickFigure(const DecimalNumber& number) noexcept {
  const Mantissa& m = number.m;
  if (!m.anyNonzero) return std::nullopt;
  return QuickFigure(m.digits, number.exponent + m.pointPosition - m.digitCount, number.negative);
}

// Every whole number up to 2^24 is a figure.
inline constexpr std::uint64_t kWholeFigureLimit = std::uint64_t{1} << 24;

// A short decimal, d * 10^-f with d up to 2^24 and f from 1 to 3 (3.18,
// 335.47, .725), is never on a halfway point between two figures and never
// near one. With v = d / 10^f in [2^j, 2^(j+1)), the halfway points are the
// odd multiples of 2^(j-24), and v - h = (d * 2^(24-j) - odd * 10^f) /
// (10^f * 2^(24-j)); as v < 2^(24-f), 24 - j > f, so the numerator has more
// factors 2 in its first term than in its second and is a non-zero whole
// number. So v lies at least 1 / (10^f * 2^(24-j)) > 2^-35 * v from any
// halfway point: far outside what the general steps move it by on the way
// through a double (2^-53 * v), and they give v rounded once to a figure.
// Here R = ceil(2^t / 10^f), in [2^39, 2^40), makes d * R a 64-bit product
// exceeding v * 2^t by less than d, under 2^-39 of it: too little to cross a
// halfway point, so the product rounded to 24 bits is that figure.
inline constexpr int kMaxShortDecimals = 3;
struct ShortReciprocal {
  std::uint64_t value;
  int shift;
};
inline constexpr auto kShortReciprocals = [] {
  std::array<ShortReciprocal, kMaxShortDecimals + 1> reciprocals{};
  std::uint64_t ten = 1;
  for (std::size_t f = 1; f < reciprocals.size(); ++f) {
    ten *= 10;
    const int t = 39 + static_cast<int>(std::bit_width(ten));
    const std::uint64_t power = std::uint64_t{1} << t;
    reciprocals[f] = {power / ten + (power % ten != 0 ? 1u : 0u), t};
  }
  return reciprocals;
}();
static_assert(kShortReciprocals[1].value >> 39 == 1 && kShortReciprocals[kMaxShortDecimals].value >> 39 == 1);

inline float ShortDecimalFigure(std::uint64_t digits, std::ptrdiff_t decimals, bool negative) noexcept {
  const ShortReciprocal& reciprocal = kShortReciprocals[static_cast<std::size_t>(decimals)];
  const std::uint64_t product = digits * reciprocal.value;  // below 2^64, not zero
  const int zeros = std::countl_zero(product);
  const std::uint64_t top = product << zeros;
  const int exponent = 63 - zeros - reciprocal.shift;  // of the leading bit, from -10 up
  std::uint32_t bits = (static_cast<std::uint32_t>(exponent + 127) << 23) + static_cast<std::uint32_t>((top >> 40) & 0x7FFFFFu);
  bits += static_cast<std::uint32_t>(top >> 39) & 1u;  // past the halfway point, never on it; a carry moves into the next binade
  if (negative) bits |= 0x80000000u;
  return std::bit_cast<float>(bits);
}

// The common answer, a plain decimal: a sign or none, then digits with one
// point at most, and the line ends there (no blank, exponent or type mark
// after it), with 18 digits at most. Its digits are gathered into an integer
// in one pass, leading zeros and all, which leaves the value digits *
// 10^-(digits after the point): the same digits and exponent that the general
// reading finds, once it has dropped the leading zeros, so QuickFigure gives
// the same answer from them, and whole numbers and short decimals have
// shorter exact routes still. `at` is the first character after the rule's
// blanks. Gives nothing for any other line, or where QuickFigure leaves the
// figure to the general steps.
inline std::optional<float> PlainDecimalFigure(const char* at, const char* const end) noexcept {
  const bool negative = at != end && *at == '-';
  if (at != end && IsSign(*at)) ++at;
  const char* const first = at;
  const char* point = nullptr;
  std::uint64_t digits = 0;
  for (; at != end; ++at) {
    if (const unsigned digit = DecimalDigit(*at); digit <= 9) {
      digits = digits * 10 + digit;
    } else if (*at == '.' && point == nullptr) {
      point = at;
    } else {
      return std::nullopt;
    }
  }
  const std::ptrdiff_t fractionDigits = point == nullptr ? 0 : end - point - 1;
  const std::ptrdiff_t digitCount = (end - first) - (point == nullptr ? 0 : 1);
  if (digitCount == 0 || digitCount > kSignificantDigits) return std::nullopt;
  if (digits == 0) return 0.0f;  // +0, whatever sign was written
  if (digits <= kWholeFigureLimit) {
    if (fractionDigits == 0) {  // a figure itself, exactly
      const auto figure = static_cast<float>(static_cast<std::int32_t>(digits));
      return negative ? -figure : figure;
    }
    if (fractionDigits <= kMaxShortDecimals) return ShortDecimalFigure(digits, fractionDigits, negative);
  }
  return QuickFigure(digits, -fractionDigits, negative);
}

}  // namespace kestrova::console::figure
