// A plain unsigned big integer for exact checks of number tables and
// results: 32-bit limbs, lowest first, with only the few steps the tests
// need, each done the slow and obvious way.
#pragma once

#include <algorithm>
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
  for (std::size_t limb = 0; limb < x.size() && 32 * static_cast<int>(limb) < index; ++limb) {
    const int bits = std::min(index - 32 * static_cast<int>(limb), 32);
    const std::uint32_t mask = bits == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits) - 1;
    if ((x[limb] & mask) != 0) return true;
  }
  return false;
}

inline void Trim(BigInteger& x) {
  while (!x.empty() && x.back() == 0) x.pop_back();
}

inline BigInteger ShiftedLeft(const BigInteger& x, int count) {
  if (x.empty()) return x;
  BigInteger shifted(static_cast<std::size_t>(count / 32), 0);
  const int bits = count % 32;
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : x) {
    shifted.push_back(bits == 0 ? limb : (limb << bits) | carry);
    carry = bits == 0 ? 0 : limb >> (32 - bits);
  }
  if (carry != 0) shifted.push_back(carry);
  return shifted;
}

// -1, 0 or 1 as a is below, equal to or above b.
inline int Compare(const BigInteger& a, const BigInteger& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

inline BigInteger Sum(const BigInteger& a, const BigInteger& b) {
  BigInteger sum;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    carry += (i < a.size() ? a[i] : 0u) + std::uint64_t{i < b.size() ? b[i] : 0u};
    sum.push_back(static_cast<std::uint32_t>(carry));
    carry >>= 32;
  }
  if (carry != 0) sum.push_back(static_cast<std::uint32_t>(carry));
  return sum;
}

// a - b, for a at least b.
inline BigInteger Difference(const BigInteger& a, const BigInteger& b) {
  BigInteger difference;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t t = std::int64_t{a[i]} - (i < b.size() ? std::int64_t{b[i]} : 0) - borrow;
    borrow = t < 0 ? 1 : 0;
    if (t < 0) t += std::int64_t{1} << 32;
    difference.push_back(static_cast<std::uint32_t>(t));
  }
  Trim(difference);
  return difference;
}

inline BigInteger Product(const BigInteger& a, const BigInteger& b) {
  BigInteger product(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::uint64_t t = std::uint64_t{a[i]} * b[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    product[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  Trim(product);
  return product;
}

// floor(a / b) by long division a bit at a time, b not zero; `remainder`
// says whether anything was left over.
inline BigInteger Quotient(const BigInteger& a, const BigInteger& b, bool& remainder) {
  const auto doubleAndAdd = [](BigInteger& x, bool bit) {  // x = 2x + bit, in place
    std::uint32_t carry = bit ? 1u : 0u;
    for (std::uint32_t& limb : x) {
      const std::uint32_t next = limb >> 31;
      limb = (limb << 1) | carry;
      carry = next;
    }
    if (carry != 0) x.push_back(carry);
  };
  BigInteger quotient;
  BigInteger rest;
  for (int bit = BitLength(a) - 1; bit >= 0; --bit) {
    doubleAndAdd(rest, Bit(a, bit));
    const bool fits = Compare(rest, b) >= 0;
    if (fits) rest = Difference(rest, b);
    doubleAndAdd(quotient, fits);
  }
  remainder = !rest.empty();
  return quotient;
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
