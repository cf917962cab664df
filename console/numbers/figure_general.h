// The figure rule's general steps: the value of a decimal number as the
// nearest double, through extended precision where it is not a double
// already. The figure is then that double rounded to single precision.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "console/fast_paths.h"
#include "console/numbers/extended.h"
#include "console/numbers/figure_scan.h"
#include "console/numbers/powers_of_ten.h"

namespace kestrova::console::figure {

inline constexpr std::int64_t kMinDecimalExponent = -346;
inline constexpr std::int64_t kMaxDecimalExponent = 314;

// 2^1024 - 2^970: the largest double plus half a unit in its last place, the
// smallest magnitude that rounds to an infinite double.
inline constexpr Extended kOverflowLimit = Extended::FromFields(false, Extended::kBias + 1023, 0xFFFFFFFFFFFFFC00);

// M * 10^k in extended precision: one multiplication for each non-zero base-8
// digit of |k|, the smallest power first, each rounded to 64 bits. The two
// low digits multiply by one when they are 0, which is exact and so the same
// value, without a branch that the input decides; the top digit is 0 for any
// |k| below 64.
inline Extended ScaleByPowerOfTen(std::uint64_t m, std::int64_t k) noexcept {
  static constexpr Extended kOne = Extended::FromUnsigned(1);
  const bool negative = k < 0;
  const auto magnitude = static_cast<int>(negative ? -k : k);
  const int low = magnitude & 7;
  const int middle = (magnitude >> 3) & 7;
  const int high = magnitude >> 6;
  Extended x = Extended::FromUnsigned(m);
  x = x * (low != 0 ? PowerOfTenValue(negative, 0, low) : kOne);
  x = x * (middle != 0 ? PowerOfTenValue(negative, 1, middle) : kOne);
  if (high != 0) x = x * PowerOfTenValue(negative, 2, high);
  return x;
}

// A number whose value is a double: a whole number below 2^53, or one with a
// few decimals that come out even in binary (1.25, 0.5). The steps of the
// scan reach such a value within six roundings of relative size 2^-64, far
// inside the half unit of a double there (at least 2^-54 of it), so they give
// it exactly: it is taken at once. Figures typed this way are the common case.
// A fast path: it must give what ScaleByPowerOfTen and ToDouble give, which
// the exact-only build (console/fast_paths.h) takes for every number.
inline constexpr int kMaxWholeExponent = 15;
inline constexpr auto kWholeDigitLimits = [] {  // 2^53 / 10^e, rounded up
  std::array<std::uint64_t, kMaxWholeExponent + 1> limits{};
  for (std::size_t e = 0; e < limits.size(); ++e) {
    limits[e] = ((std::uint64_t{1} << 53) + kPowersOfTenTo18[e] - 1) / kPowersOfTenTo18[e];
  }
  return limits;
}();

// d * 10^-j is a double when 5^j divides d and d / 5^j is below 2^53; then it
// is (d / 5^j) * 2^-j. For odd 5^j, d is a multiple exactly when d times the
// inverse of 5^j modulo 2^64 is at most (2^64 - 1) / 5^j, and that product is
// then the quotient.
inline constexpr int kMaxExactDecimals = 22;  // 5^22 < 2^52
struct FivePower {
  std::uint64_t inverse;   // of 5^j modulo 2^64
  std::uint64_t limit;     // (2^64 - 1) / 5^j
  double scale;            // 2^-j, exact
};
inline constexpr auto kFivePowers = [] {
  std::array<FivePower, kMaxExactDecimals + 1> powers{};
  std::uint64_t five = 1;
  double scale = 1;
  for (FivePower& power : powers) {
    std::uint64_t inverse = five;  // right in 3 bits; each step doubles that
    for (int step = 0; step < 5; ++step) inverse *= 2 - five * inverse;
    power = {inverse, ~std::uint64_t{0} / five, scale};
    five *= 5;
    scale /= 2;
  }
  return powers;
}();

inline std::optional<double> ExactDoubleValue(std::uint64_t digits, std::int64_t exponent) noexcept {
  constexpr std::uint64_t kDoubleDigits = std::uint64_t{1} << 53;
  if (exponent >= 0) {
    if (exponent > kMaxWholeExponent) return std::nullopt;
    const auto e = static_cast<std::size_t>(exponent);
    if (digits >= kWholeDigitLimits[e]) return std::nullopt;
    return static_cast<double>(static_cast<std::int64_t>(digits * kPowersOfTenTo18[e]));  // exact: below 2^53
  }
  if (exponent < -kMaxExactDecimals) return std::nullopt;
  const FivePower& power = kFivePowers[static_cast<std::size_t>(-exponent)];
  const std::uint64_t quotient = digits * power.inverse;
  if (quotient > power.limit || quotient >= kDoubleDigits) return std::nullopt;
  return static_cast<double>(static_cast<std::int64_t>(quotient)) * power.scale;  // exact: a power of two apart
}

inline void SetDecimalValue(NumberScan& scan, const Mantissa& m, int exponent, bool negative) noexcept {
  if (!m.anyNonzero) {
    scan.value = 0.0;  // +0, whatever sign was written
    return;
  }
  // The value is digits * 10^(e + p - digitCount), or M * 10^k with the
  // digits filled up to 18.
  const std::int64_t digitsExponent = exponent + m.pointPosition - m.digitCount;
  if (const std::optional<double> exact = kFastPaths ? ExactDoubleValue(m.digits, digitsExponent) : std::nullopt) {
    scan.value = negative ? -*exact : *exact;
    return;
  }
  const std::uint64_t filled = m.digits * kPowersOfTenTo18[static_cast<std::size_t>(kSignificantDigits - m.digitCount)];
  const std::int64_t k = std::clamp(exponent + m.pointPosition - kSignificantDigits, kMinDecimalExponent,
                                    kMaxDecimalExponent);
  const Extended x = ScaleByPowerOfTen(filled, k);
  if (!x.MagnitudeBelow(kOverflowLimit)) {
    scan.overflow = true;
    scan.value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return;
  }
  const double magnitude = x.ToDouble();
  scan.value = negative ? -magnitude : magnitude;  // a sign flip, exact; zeros keep the sign too
}

}  // namespace kestrova::console::figure
