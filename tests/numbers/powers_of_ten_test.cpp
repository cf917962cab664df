#include "console/numbers/powers_of_ten.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "console/numbers/figure_general.h"
#include "console/numbers/figure_quick.h"
#include "tests/numbers/big_integer.h"

namespace kestrova::console {
namespace {

using testing::BigInteger;
using testing::Bit;
using testing::BitLength;
using testing::BitsFrom;
using testing::DivideBy;
using testing::FiveToThe;
using testing::MultiplyBy;
using testing::TenToThe;

struct Expected {
  std::uint16_t biasedExponent;
  std::uint64_t significand;
};

// 10^n rounded to nearest, ties to even, to a 64-bit significand.
Expected RoundedPositivePower(int n) {
  const BigInteger x = TenToThe(n);
  const int length = BitLength(x);
  if (length <= 64) return {static_cast<std::uint16_t>(16383 + length - 1), BitsFrom(x, 0) << (64 - length)};
  const int low = length - 64;
  std::uint64_t significand = BitsFrom(x, low);
  bool below = false;
  for (int i = 0; i < low - 1; ++i) below = below || Bit(x, i);
  int exponent = length - 1;
  if (Bit(x, low - 1) && (below || (significand & 1u) != 0)) {
    if (++significand == 0) {
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {static_cast<std::uint16_t>(16383 + exponent), significand};
}

// 10^-n: with K = bitlength(10^n) + 63, floor(2^(K+1) / 10^n) has 65 bits,
// reached by dividing by 10 n times (the floor of a floor is the floor of the
// whole quotient). No tie can occur, as 10^n never divides a power of two, so
// the last bit alone decides the rounding.
Expected RoundedNegativePower(int n) {
  const int k = BitLength(TenToThe(n)) + 63;
  BigInteger x(static_cast<std::size_t>((k + 1) / 32 + 1), 0);
  x[static_cast<std::size_t>((k + 1) / 32)] = 1u << ((k + 1) % 32);
  for (int i = 0; i < n; ++i) DivideBy(x, 10);
  EXPECT_EQ(BitLength(x), 65);
  std::uint64_t significand = BitsFrom(x, 1);
  int exponent = 63 - k;
  if (Bit(x, 0) && ++significand == 0) {
    significand = std::uint64_t{1} << 63;
    ++exponent;
  }
  return {static_cast<std::uint16_t>(16383 + exponent), significand};
}

TEST(PowersOfTen, EveryEntryIsTheNearest64BitValue) {
  for (const PowerOfTen& entry : kPowersOfTen) {
    const Expected expected = entry.power > 0 ? RoundedPositivePower(entry.power) : RoundedNegativePower(-entry.power);
    EXPECT_EQ(entry.biasedExponent, expected.biasedExponent) << "10^" << entry.power;
    EXPECT_EQ(entry.significand, expected.significand) << "10^" << entry.power;
  }
}

TEST(PowersOfTen, EntriesUpTo10To24AreExact) {
  // 10^n = 5^n * 2^n: exact when the significand's odd part is 5^n itself.
  for (const PowerOfTen& entry : kPowersOfTen) {
    if (entry.power < 1 || entry.power > 24) continue;
    std::uint64_t fivePower = 1;
    for (int i = 0; i < entry.power; ++i) fivePower *= 5;
    EXPECT_EQ(entry.significand >> std::countr_zero(entry.significand), fivePower) << "10^" << entry.power;
    EXPECT_EQ(entry.biasedExponent, 16383 + static_cast<int>(std::bit_width(fivePower)) - 1 + entry.power) << "10^" << entry.power;
  }
}

// x as an integer, which must fit 64 bits.
std::uint64_t Low64(const BigInteger& x) {
  EXPECT_LE(x.size(), 2u);
  return BitsFrom(x, 0);
}

__extension__ typedef unsigned __int128 Wide;  // exact products of two 64-bit numbers

TEST(PowersOfTen, TheWholePowersAreExact) {
  ASSERT_EQ(kPowersOfTenTo18.size(), 19u);
  for (std::size_t n = 0; n < kPowersOfTenTo18.size(); ++n) {
    EXPECT_EQ(kPowersOfTenTo18[n], Low64(TenToThe(static_cast<int>(n)))) << "10^" << n;
  }
}

// The largest count of digits d for which d * 10^e is below 2^53 is one less
// than the limit: limit * 10^e reaches 2^53 and (limit - 1) * 10^e does not.
TEST(FigureRuleTables, WholeDigitLimitsAreTwoToThe53OverPowersOfTenRoundedUp) {
  ASSERT_EQ(figure::kWholeDigitLimits.size(), static_cast<std::size_t>(figure::kMaxWholeExponent) + 1);
  const Wide twoTo53 = Wide{1} << 53;
  for (std::size_t e = 0; e < figure::kWholeDigitLimits.size(); ++e) {
    const Wide power = Low64(TenToThe(static_cast<int>(e)));
    const Wide limit = figure::kWholeDigitLimits[e];
    EXPECT_GE(limit * power, twoTo53) << "e = " << e;
    EXPECT_LT((limit - 1) * power, twoTo53) << "e = " << e;
  }
}

// For each 5^j: its inverse modulo 2^64, the largest multiple's quotient
// (2^64 - 1) / 5^j, and 2^-j.
TEST(FigureRuleTables, FivePowersHoldTheInverseTheLimitAndTheScale) {
  ASSERT_EQ(figure::kFivePowers.size(), static_cast<std::size_t>(figure::kMaxExactDecimals) + 1);
  const Wide allOnes = ~std::uint64_t{0};
  for (std::size_t j = 0; j < figure::kFivePowers.size(); ++j) {
    const figure::FivePower& entry = figure::kFivePowers[j];
    const std::uint64_t five = Low64(FiveToThe(static_cast<int>(j)));
    EXPECT_EQ(static_cast<std::uint64_t>(five * entry.inverse), 1u) << "5^" << j;  // modulo 2^64
    EXPECT_LE(Wide{entry.limit} * five, allOnes) << "5^" << j;
    EXPECT_GT((Wide{entry.limit} + 1) * five, allOnes) << "5^" << j;
    EXPECT_EQ(entry.scale, std::ldexp(1.0, -static_cast<int>(j))) << "5^" << j;
  }
}

// 10^k as value * 2^-shift: for k >= 0, 5^k itself with the shift -k; for
// k < 0, ceil(2^t / 5^-k) with t = shift + k, a value of exactly 64 bits.
TEST(FigureRuleTables, QuickPowersAreFivePowersAndTheirReciprocalsRoundedUp) {
  constexpr int kMax = figure::kMaxQuickPower;
  ASSERT_EQ(figure::kQuickPowers.size(), static_cast<std::size_t>(2 * kMax + 1));
  for (int k = -kMax; k <= kMax; ++k) {
    SCOPED_TRACE(::testing::Message() << "10^" << k);
    const figure::PowerFactor& entry = figure::kQuickPowers[static_cast<std::size_t>(kMax + k)];
    if (k >= 0) {
      EXPECT_EQ(entry.value, Low64(FiveToThe(k)));
      EXPECT_EQ(entry.shift, -k);
      continue;
    }
    const int t = entry.shift + k;
    ASSERT_GT(t, 0);
    BigInteger quotient(static_cast<std::size_t>(t / 32 + 1), 0);
    quotient[static_cast<std::size_t>(t / 32)] = 1u << (t % 32);
    for (int i = 0; i < -k; ++i) DivideBy(quotient, 5);  // floor(2^t / 5^-k)
    // 5^-k never divides 2^t, so rounding up adds one to the floor.
    const std::uint64_t floor = Low64(quotient);
    EXPECT_EQ(entry.value, floor + 1);
    EXPECT_EQ(entry.value >> 63, 1u) << "not 64 bits";
  }
}

}  // namespace
}  // namespace kestrova::console
