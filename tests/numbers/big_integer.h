// A plain unsigned big integer for exact checks of number tables and
// results: 32-bit limbs, lowest first, with only the few steps the tests
// need, each done the slow and obvious way.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrova::testing {

using BigInteger = std::vector<std::uint32_t>;

inline BigInteger Big(std::uint64_t value) {
  BigInteger x{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
  while (!x.empty() && x.back() == 0) x.pop_back();
  return x;
}

inline void MultiplyBy(BigInteger& x, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : x) {
    const std::uint64_t t = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) x.push_back(static_cast<std::uint32_t>(carry));
}

inline void AddOne(BigInteger& x) {
  for (std::uint32_t& limb : x) {
    if (++limb != 0) return;
  }
  x.push_back(1);
}

// x becomes floor(x / divisor); returns whether anything was left over.
inline bool DivideBy(BigInteger& x, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (auto it = x.rbegin(); it != x.rend(); ++it) {
    const std::uint64_t t = (remainder << 32) | *it;
    *it = static_cast<std::uint32_t>(t / divisor);
    remainder = t % divisor;
  }
  while (!x.empty() && x.back() == 0) x.pop_back();
  return remainder != 0;
}

inline int BitLength(const BigInteger& x) {
  if (x.empty()) return 0;
  int length = 32 * static_cast<int>(x.size());
  for (std::uint32_t top = x.back(); (top & 0x80000000u) == 0; top <<= 1) --length;
  return length;
}

inline bool Bit(const BigInteger& x, int index) {
  if (index < 0 || index >= 32 * static_cast<int>(x.size())) return false;
  return ((x[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1u) != 0;
}

// The 64 bits of x from bit `low` upwards.
inline std::uint64_t BitsFrom(const BigInteger& x, int low) {
  std::uint64_t bits = 0;
  for (int i = 63; i >= 0; --i) bits = (bits << 1) | (Bit(x, low + i) ? 1u : 0u);
  return bits;
}

// Whether any bit below `index` is set.
inline bool AnyBitBelow(const BigInteger& x, int index) {
  for (int i = 0; i < index; ++i) {
    if (Bit(x, i)) return true;
  }
  return false;
}

inline BigInteger TwoToThe(int n) {
  BigInteger x{1};
  for (int i = 0; i < n; ++i) MultiplyBy(x, 2);
  return x;
}

inline BigInteger TenToThe(int n) {
  BigInteger x{1};
  for (int i = 0; i < n; ++i) MultiplyBy(x, 10);
  return x;
}

inline BigInteger FiveToThe(int n) {
  BigInteger x{1};
  for (int i = 0; i < n; ++i) MultiplyBy(x, 5);
  return x;
}

}  // namespace kestrova::testing
