#include "console/numbers/powers_of_ten.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace kestrova::console {
namespace {

// A plain unsigned big integer, 32-bit limbs, lowest first.
using BigInteger = std::vector<std::uint32_t>;

void MultiplyBy(BigInteger& x, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : x) {
    const std::uint64_t t = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) x.push_back(static_cast<std::uint32_t>(carry));
}

void DivideBy(BigInteger& x, std::uint32_t divisor) {  // floor
  std::uint64_t remainder = 0;
  for (auto it = x.rbegin(); it != x.rend(); ++it) {
    const std::uint64_t t = (remainder << 32) | *it;
    *it = static_cast<std::uint32_t>(t / divisor);
    remainder = t % divisor;
  }
  while (!x.empty() && x.back() == 0) x.pop_back();
}

int BitLength(const BigInteger& x) {
  int length = 32 * static_cast<int>(x.size());
  for (std::uint32_t top = x.back(); (top & 0x80000000u) == 0; top <<= 1) --length;
  return length;
}

bool Bit(const BigInteger& x, int index) {
  if (index < 0 || index >= 32 * static_cast<int>(x.size())) return false;
  return ((x[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1u) != 0;
}

// The 64 bits of x from bit `low` upwards.
std::uint64_t BitsFrom(const BigInteger& x, int low) {
  std::uint64_t bits = 0;
  for (int i = 63; i >= 0; --i) bits = (bits << 1) | (Bit(x, low + i) ? 1u : 0u);
  return bits;
}

BigInteger TenToThe(int n) {
  BigInteger x{1};
  for (int i = 0; i < n; ++i) MultiplyBy(x, 10);
  return x;
}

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

}  // namespace
}  // namespace kestrova::console
