// The x86 80-bit floating-point type as a reference for Extended: bit-exact
// moves between the two and a scope that sets 64-bit precision, rounding to
// nearest and all exceptions masked.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define KESTROVA_HAVE_X87 1

#include <fpu_control.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "console/numbers/extended.h"

namespace kestrova::testing {

inline long double ToX87(const console::Extended& value) {
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t significand = value.significand();
  const auto signAndExponent =
      static_cast<std::uint16_t>((value.negative() ? 0x8000u : 0u) | value.biasedExponent());
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signAndExponent, 2);
  long double result;
  std::memcpy(&result, bytes, sizeof result);
  return result;
}

inline console::Extended FromX87(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&signAndExponent, bytes + 8, 2);
  return console::Extended::FromFields((signAndExponent & 0x8000u) != 0,
                                       static_cast<std::uint16_t>(signAndExponent & 0x7FFFu), significand);
}

// Same bits, or both NaN (which NaN comes out is not modelled).
inline bool SameAsX87(const console::Extended& ours, long double theirs) {
  if (ours.IsNaN() || std::isnan(theirs)) return ours.IsNaN() && std::isnan(theirs);
  return ours == FromX87(theirs);
}

class X87Mode {
 public:
  X87Mode() {
    _FPU_GETCW(saved_);
    fpu_control_t mode = _FPU_DEFAULT;  // 64-bit precision, to nearest, exceptions masked
    _FPU_SETCW(mode);
    std::fesetround(FE_TONEAREST);
  }
  ~X87Mode() { _FPU_SETCW(saved_); }
  X87Mode(const X87Mode&) = delete;
  X87Mode& operator=(const X87Mode&) = delete;

 private:
  fpu_control_t saved_;
};

}  // namespace kestrova::testing

#endif
