// An unsigned 128-bit integer as two 64-bit halves, in portable code, for the
// exact products and wide shifts of the number code.
#pragma once

#include <bit>
#include <cstdint>

namespace kestrova::console {

struct Uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend constexpr bool operator==(const Uint128&, const Uint128&) noexcept = default;
};

// The full product of two 64-bit integers, from four 32-bit products.
constexpr Uint128 MultiplyFullPortable(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t aLow = a & 0xFFFFFFFFu;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu;
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highHigh = aHigh * bHigh;
  // The middle sum adds three numbers below 2^32, so it cannot overflow.
  const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
  return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32), (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

// The same product with the compiler's 128-bit type where it has one: one
// instruction instead of four multiplications. Both give the same bits.
constexpr Uint128 MultiplyFull(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return MultiplyFullPortable(a, b);
#endif
}

// A 64-bit quotient and remainder of the 128-bit number high * 2^64 + low,
// for high below the divisor, by long division one bit at a time.
struct WideQuotient {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;

  friend constexpr bool operator==(const WideQuotient&, const WideQuotient&) noexcept = default;
};

constexpr WideQuotient DivideWidePortable(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) noexcept {
  WideQuotient result{0, high};
  for (int bit = 63; bit >= 0; --bit) {
    // The remainder is below the divisor; doubled, it may pass 2^64, and then
    // it is above the divisor too.
    const bool carry = (result.remainder >> 63) != 0;
    result.remainder = (result.remainder << 1) | ((low >> bit) & 1u);
    result.quotient <<= 1;
    if (carry || result.remainder >= divisor) {
      result.remainder -= divisor;
      result.quotient |= 1u;
    }
  }
  return result;
}

// The same division with the compiler's 128-bit type where it has one.
constexpr WideQuotient DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) noexcept {
#if defined(__SIZEOF_INT128__)
  __extension__ using Wide = unsigned __int128;
  const Wide dividend = (static_cast<Wide>(high) << 64) | low;
  return {static_cast<std::uint64_t>(dividend / divisor), static_cast<std::uint64_t>(dividend % divisor)};
#else
  return DivideWidePortable(high, low, divisor);
#endif
}

constexpr bool Below(const Uint128& a, const Uint128& b) noexcept {
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

constexpr Uint128 Add(const Uint128& a, const Uint128& b) noexcept {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1u : 0u), low};
}

constexpr Uint128 Subtract(const Uint128& a, const Uint128& b) noexcept {
  return {a.high - b.high - (a.low < b.low ? 1u : 0u), a.low - b.low};
}

constexpr Uint128 ShiftLeft(const Uint128& v, int count) noexcept {
  if (count == 0) return v;
  if (count >= 64) return {v.low << (count - 64), 0};
  return {(v.high << count) | (v.low >> (64 - count)), v.low << count};
}

constexpr Uint128 ShiftRight(const Uint128& v, int count) noexcept {
  if (count == 0) return v;
  if (count >= 128) return {};
  if (count >= 64) return {0, v.high >> (count - 64)};
  return {v.high >> count, (v.low >> count) | (v.high << (64 - count))};
}

// Whether any of the `count` lowest bits is set.
constexpr bool AnyBitBelow(const Uint128& v, int count) noexcept {
  if (count <= 0) return false;
  if (count >= 128) return v.high != 0 || v.low != 0;
  if (count == 64) return v.low != 0;
  if (count > 64) return v.low != 0 || (v.high << (128 - count)) != 0;
  return (v.low << (64 - count)) != 0;
}

constexpr bool BitAt(const Uint128& v, int index) noexcept {
  if (index < 0 || index >= 128) return false;
  return index >= 64 ? ((v.high >> (index - 64)) & 1u) != 0 : ((v.low >> index) & 1u) != 0;
}

constexpr int LeadingZeros(const Uint128& v) noexcept {
  return v.high != 0 ? std::countl_zero(v.high) : 64 + std::countl_zero(v.low);
}

}  // namespace kestrova::console
