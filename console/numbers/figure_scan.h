// The figure rule's first stage: the characters of a decimal number read
// into its significant digits, the place of its point and its exponent,
// before any value is worked out. ReadCompact is a fast path of it, which
// must read what the general reading (ReadMantissa, ReadExponent) reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/fast_paths.h"
#include "console/numbers/figure_rule.h"

namespace kestrova::console::figure {

inline constexpr int kSignificantDigits = 18;
inline constexpr int kMaxExponent = 32767;

// Two notions of blank, different on purpose. Where the rule itself skips
// blanks (before the number, and after it or its type mark) a blank is the
// space alone, code 32: a tab there is text, and a line with it is refused.
// Inside a decimal number and behind it the scan passes over whitespace:
// space, tab, line feed and carriage return. So "5\t" reads as 5, and "5!\t"
// is refused.
constexpr bool IsRuleBlank(char c) noexcept { return c == ' '; }
constexpr bool IsScanWhitespace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr bool IsSign(char c) noexcept { return c == '+' || c == '-'; }
constexpr bool IsExponentLetter(char c) noexcept { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
constexpr unsigned DecimalDigit(char c) noexcept {  // 10 or more for a non-digit
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// The line in place, read once from left to right.
class Reader {
 public:
  Reader(std::string_view line, std::size_t offset) noexcept
      : begin_(line.data()), at_(line.data() + offset), end_(line.data() + line.size()) {}

  bool AtEnd() const noexcept { return at_ == end_; }
  char Peek() const noexcept { return *at_; }  // not at the end
  bool PeekIs(char c) const noexcept { return at_ != end_ && *at_ == c; }
  void Take() noexcept { ++at_; }
  std::size_t Offset() const noexcept { return static_cast<std::size_t>(at_ - begin_); }
  const char* Cursor() const noexcept { return at_; }
  const char* End() const noexcept { return end_; }
  void MoveTo(const char* at) noexcept { at_ = at; }

  // Passes over the scan's whitespace; a character above the space costs one
  // comparison.
  void PassWhitespace() noexcept {
    while (at_ != end_ && static_cast<unsigned char>(*at_) <= ' ' && IsScanWhitespace(*at_)) ++at_;
  }
  void SkipRuleBlanks() noexcept {
    while (at_ != end_ && IsRuleBlank(*at_)) ++at_;
  }

 private:
  const char* begin_;
  const char* at_;
  const char* end_;
};

struct Mantissa {
  std::uint64_t digits = 0;        // the significant digits kept, at most 18
  int digitCount = 0;
  std::int64_t pointPosition = 0;  // p: the value is 0.d1d2... * 10^p
  bool anyDigit = false;
  bool anyNonzero = false;
  bool point = false;
};

inline void AddDigit(Mantissa& m, unsigned digit) noexcept {
  m.anyDigit = true;
  if (digit == 0 && !m.anyNonzero) {  // a leading zero
    if (m.point) --m.pointPosition;
    return;
  }
  m.anyNonzero = true;
  if (!m.point) ++m.pointPosition;
  if (m.digitCount < kSignificantDigits) {  // later digits are dropped, not rounded
    m.digits = m.digits * 10 + digit;
    ++m.digitCount;
  }
}

// Reads digits and one point; returns true when a second point before any
// digit was taken, which ends the number.
inline bool ReadMantissa(Reader& in, Mantissa& m) noexcept {
  for (in.PassWhitespace(); !in.AtEnd(); in.PassWhitespace()) {
    const char c = in.Peek();
    if (const unsigned digit = DecimalDigit(c); digit <= 9) {
      AddDigit(m, digit);
    } else if (c == '.' && !m.point) {
      m.point = true;
    } else if (c == '.' && !m.anyDigit) {
      in.Take();
      in.PassWhitespace();
      return true;
    } else {
      break;
    }
    in.Take();
  }
  return false;
}

// Reads an exponent after its letter; the magnitude stops growing at 32767.
inline int ReadExponent(Reader& in) noexcept {
  in.PassWhitespace();
  bool negative = false;
  if (!in.AtEnd() && IsSign(in.Peek())) {
    negative = in.Peek() == '-';
    in.Take();
    in.PassWhitespace();
  }
  int magnitude = 0;
  for (; !in.AtEnd() && DecimalDigit(in.Peek()) <= 9; in.PassWhitespace()) {
    magnitude = std::min(magnitude * 10 + static_cast<int>(DecimalDigit(in.Peek())), kMaxExponent);
    in.Take();
  }
  return negative ? -magnitude : magnitude;
}

// The common shape without blanks inside, read in tight loops: a fast path
// of ReadDecimal, which must leave the same digits, point and exponent as the
// general reading (ReadMantissa, ReadExponent) leaves for the same
// characters; the exact-only build (console/fast_paths.h) does not take it.
//
// Digits from `p` on, gathered into `digits` without a count; how many. A
// number of more than 18 significant digits, whose gathering may have
// wrapped around, is left to the general reading.
inline std::int64_t GatherDigits(const char*& p, const char* const end, std::uint64_t& digits) noexcept {
  const char* const from = p;
  for (; p != end && DecimalDigit(*p) <= 9; ++p) digits = digits * 10 + DecimalDigit(*p);
  return p - from;
}

// Digits, an optional point and digits; the number of significant digits.
inline std::int64_t ReadCompactMantissa(const char*& p, const char* const end, Mantissa& m) noexcept {
  const char* const first = p;
  while (p != end && *p == '0') ++p;
  const std::int64_t wholeDigits = GatherDigits(p, end, m.digits);
  m.pointPosition = wholeDigits;
  m.anyNonzero = wholeDigits != 0;
  m.anyDigit = p != first;
  if (p == end || *p != '.') return wholeDigits;
  m.point = true;
  const char* const fraction = ++p;
  if (!m.anyNonzero) {
    while (p != end && *p == '0') ++p;
    m.pointPosition = -(p - fraction);
  }
  const std::int64_t fractionDigits = GatherDigits(p, end, m.digits);
  m.anyNonzero = m.anyNonzero || fractionDigits != 0;
  m.anyDigit = m.anyDigit || p != fraction;
  return wholeDigits + fractionDigits;
}

// The exponent whose letter `p` stands on; the magnitude stops growing at 32767.
inline int ReadCompactExponent(const char*& p, const char* const end) noexcept {
  bool negative = false;
  if (++p != end && IsSign(*p)) negative = *p++ == '-';
  int magnitude = 0;
  for (; p != end && DecimalDigit(*p) <= 9; ++p) {
    magnitude = std::min(magnitude * 10 + static_cast<int>(DecimalDigit(*p)), kMaxExponent);
  }
  return negative ? -magnitude : magnitude;
}

// Returns false, having moved nothing, when a blank or a second point turns
// up, or the digits are too many; the general reading then starts again.
inline bool ReadCompact(Reader& in, Mantissa& m, int& exponent, bool& exponentLetter) noexcept {
  const char* p = in.Cursor();
  const char* const end = in.End();
  const std::int64_t significantDigits = ReadCompactMantissa(p, end, m);
  if (significantDigits > kSignificantDigits) return false;
  m.digitCount = static_cast<int>(significantDigits);
  if (p != end && IsExponentLetter(*p)) {
    exponentLetter = true;
    exponent = ReadCompactExponent(p, end);
  }
  if (p != end && (*p == '.' || IsScanWhitespace(*p))) return false;
  in.MoveTo(p);
  return true;
}

// A decimal number as read, before its value is worked out.
struct DecimalNumber {
  NumberScan scan;  // all but the value
  Mantissa m;
  int exponent = 0;
  bool negative = false;
};

inline DecimalNumber ReadDecimal(std::string_view line, std::size_t offset) noexcept {
  Reader in(line, offset);
  in.PassWhitespace();
  bool negative = false;
  if (!in.AtEnd() && IsSign(in.Peek())) {
    negative = in.Peek() == '-';
    in.Take();
  }
  Mantissa m;
  int exponent = 0;
  bool exponentLetter = false;
  if (!kFastPaths || !ReadCompact(in, m, exponent, exponentLetter)) {
    m = Mantissa{};
    exponent = 0;
    exponentLetter = false;
    const bool endsAtPoint = ReadMantissa(in, m);
    if (!endsAtPoint && !in.AtEnd() && IsExponentLetter(in.Peek())) {
      exponentLetter = true;
      in.Take();
      exponent = ReadExponent(in);
    }
  }
  NumberScan scan;
  scan.end = in.Offset() + 1;
  // Without a point, p counts every digit from the first non-zero one, and up
  // to 18 of them the kept digits are the whole integer.
  const std::uint64_t wholeBound = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  scan.isWhole = m.anyDigit && !m.point && !exponentLetter && m.pointPosition <= 10 && m.digits <= wholeBound;
  if (scan.isWhole) {
    const auto integer = static_cast<std::int64_t>(m.digits);
    scan.whole = static_cast<std::int32_t>(negative ? -integer : integer);
  }
  return {scan, m, exponent, negative};
}

}  // namespace kestrova::console::figure
