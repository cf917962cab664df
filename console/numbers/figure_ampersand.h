// The figure rule's "&H" and "&O" forms: hexadecimal and octal digits read
// as a 16-bit or 32-bit two's complement integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "console/numbers/figure_scan.h"

namespace kestrova::console::figure {

// The value of a digit in base 16 or 8; `base` or more for any other character.
constexpr unsigned DigitValue(char c, unsigned base) noexcept {
  unsigned value = DecimalDigit(c);
  if (c >= 'A' && c <= 'F') value = static_cast<unsigned>(c - 'A') + 10;
  if (c >= 'a' && c <= 'f') value = static_cast<unsigned>(c - 'a') + 10;
  return value < base ? value : base;
}

inline NumberScan ScanAmpersand(std::string_view line, std::size_t offset, unsigned base) noexcept {
  Reader in(line, offset);
  std::uint64_t v = 0;
  bool tooBig = false;  // more than 32 bits
  for (; !in.AtEnd() && DigitValue(in.Peek(), base) < base; in.Take()) {
    if (!tooBig) v = v * base + DigitValue(in.Peek(), base);
    tooBig = tooBig || v > 0xFFFFFFFFu;
  }
  NumberScan scan;
  scan.end = in.Offset() + 1;
  if (tooBig) {
    scan.overflow = true;
    scan.value = std::numeric_limits<double>::infinity();
    return scan;
  }
  // Up to FFFF the digits are a 16-bit two's complement integer, unless an
  // "&" type mark asks for 32 bits.
  const bool longMark = in.PeekIs('&');
  const auto bits = static_cast<std::uint32_t>(v);
  scan.whole = v <= 0xFFFFu && !longMark ? std::int32_t{static_cast<std::int16_t>(bits)} : static_cast<std::int32_t>(bits);
  scan.isWhole = v <= 0x7FFFFFFFu;
  scan.value = scan.whole;
  return scan;
}

}  // namespace kestrova::console::figure
