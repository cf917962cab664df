#include "console/figure_rule.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "console/errors.h"
#include "console/extended.h"
#include "console/powers_of_ten.h"

namespace kestrova::console {
namespace {

constexpr int kSignificantDigits = 18;
constexpr int kMaxExponent = 32767;
constexpr std::int64_t kMinDecimalExponent = -346;
constexpr std::int64_t kMaxDecimalExponent = 314;
constexpr std::uint64_t kPowersOfTenTo18[] = {
    1,           10,           100,           1000,           10000,           100000,
    1000000,     10000000,     100000000,     1000000000,     10000000000,     100000000000,
    1000000000000, 10000000000000, 100000000000000, 1000000000000000, 10000000000000000,
    100000000000000000, 1000000000000000000};

// 2^1024 - 2^970: the largest double plus half a unit in its last place, the
// smallest magnitude that rounds to an infinite double.
constexpr Extended kOverflowLimit = Extended::FromFields(false, Extended::kBias + 1023, 0xFFFFFFFFFFFFFC00);

// Integer parts past this are out of range for either sign.
constexpr std::uint64_t kWholeLimit = std::uint64_t{1} << 31 | 1u;

constexpr bool IsScanBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsSign(char c) noexcept { return c == '+' || c == '-'; }
constexpr bool IsExponentLetter(char c) noexcept { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// Indices below are 0-based offsets into the line.
std::size_t PassBlanks(std::string_view line, std::size_t at) noexcept {
  while (at < line.size() && IsScanBlank(line[at])) ++at;
  return at;
}

std::size_t SkipSpaces(std::string_view line, std::size_t at) noexcept {
  while (at < line.size() && line[at] == ' ') ++at;
  return at;
}

struct Mantissa {
  std::uint64_t digits = 0;        // the significant digits kept, at most 18
  int digitCount = 0;
  std::int64_t pointPosition = 0;  // p: the value is 0.d1d2... * 10^p
  std::uint64_t integerPart = 0;   // the digits before the point, held at kWholeLimit
  bool anyDigit = false;
  bool anyNonzero = false;
  bool point = false;
};

void AddDigit(Mantissa& m, int digit) noexcept {
  m.anyDigit = true;
  if (!m.point) m.integerPart = std::min(m.integerPart * 10 + static_cast<std::uint64_t>(digit), kWholeLimit);
  if (!m.anyNonzero && digit == 0) {  // a leading zero
    if (m.point) --m.pointPosition;
    return;
  }
  m.anyNonzero = true;
  if (!m.point) ++m.pointPosition;
  if (m.digitCount < kSignificantDigits) {  // later digits are dropped, not rounded
    m.digits = m.digits * 10 + static_cast<std::uint64_t>(digit);
    ++m.digitCount;
  }
}

// Reads digits and one point from `at`; returns the offset where the mantissa
// ends, and sets `endsNumber` when a second point before any digit was taken,
// which ends the number.
std::size_t ReadMantissa(std::string_view line, std::size_t at, Mantissa& m, bool& endsNumber) noexcept {
  endsNumber = false;
  for (at = PassBlanks(line, at); at < line.size(); at = PassBlanks(line, at + 1)) {
    const char c = line[at];
    if (IsDigit(c)) {
      AddDigit(m, c - '0');
    } else if (c == '.' && !m.point) {
      m.point = true;
    } else if (c == '.' && !m.anyDigit) {
      endsNumber = true;
      return PassBlanks(line, at + 1);
    } else {
      break;
    }
  }
  return at;
}

// Reads an exponent after its letter; the magnitude stops growing at 32767.
std::size_t ReadExponent(std::string_view line, std::size_t at, int& exponent) noexcept {
  at = PassBlanks(line, at);
  bool negative = false;
  if (at < line.size() && IsSign(line[at])) {
    negative = line[at] == '-';
    at = PassBlanks(line, at + 1);
  }
  int magnitude = 0;
  for (; at < line.size() && IsDigit(line[at]); at = PassBlanks(line, at + 1)) {
    magnitude = std::min(magnitude * 10 + (line[at] - '0'), kMaxExponent);
  }
  exponent = negative ? -magnitude : magnitude;
  return at;
}

// M * 10^k in extended precision: one multiplication for each non-zero base-8
// digit of |k|, the smallest power first, each rounded to 64 bits.
Extended ScaleByPowerOfTen(std::uint64_t m, std::int64_t k) noexcept {
  const bool negative = k < 0;
  auto magnitude = static_cast<int>(negative ? -k : k);
  Extended x = Extended::FromUnsigned(m);
  for (int place = 0; place < 3; ++place, magnitude >>= 3) {
    const int digit = place < 2 ? magnitude & 7 : magnitude;
    if (digit != 0) x = x * PowerOfTenEntry(negative, place, digit).value();
  }
  return x;
}

void SetDecimalValue(NumberScan& scan, const Mantissa& m, int exponent, bool negative) noexcept {
  if (!m.anyNonzero) {
    scan.value = 0.0;  // +0, whatever sign was written
    return;
  }
  const std::uint64_t filled = m.digits * kPowersOfTenTo18[kSignificantDigits - m.digitCount];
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

NumberScan ScanDecimal(std::string_view line, std::size_t at) noexcept {
  at = PassBlanks(line, at);
  bool negative = false;
  if (at < line.size() && IsSign(line[at])) {
    negative = line[at] == '-';
    ++at;
  }
  Mantissa m;
  bool endsNumber = false;
  at = ReadMantissa(line, at, m, endsNumber);
  int exponent = 0;
  bool exponentLetter = false;
  if (!endsNumber && at < line.size() && IsExponentLetter(line[at])) {
    exponentLetter = true;
    at = ReadExponent(line, at + 1, exponent);
  }
  NumberScan scan;
  scan.end = at + 1;
  const std::uint64_t wholeBound = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  scan.isWhole = m.anyDigit && !m.point && !exponentLetter && m.integerPart <= wholeBound;
  if (scan.isWhole) {
    const auto integer = static_cast<std::int64_t>(m.integerPart);
    scan.whole = static_cast<std::int32_t>(negative ? -integer : integer);
  }
  SetDecimalValue(scan, m, exponent, negative);
  return scan;
}

constexpr int DigitValue(char c, int base) noexcept {
  int value = 99;
  if (IsDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

NumberScan ScanAmpersand(std::string_view line, std::size_t at, int base) noexcept {
  std::uint64_t v = 0;
  bool tooBig = false;  // more than 32 bits
  for (; at < line.size() && DigitValue(line[at], base) >= 0; ++at) {
    if (!tooBig) v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(line[at], base));
    tooBig = tooBig || v > 0xFFFFFFFFu;
  }
  NumberScan scan;
  scan.end = at + 1;
  if (tooBig) {
    scan.overflow = true;
    scan.value = std::numeric_limits<double>::infinity();
    return scan;
  }
  // Up to FFFF the digits are a 16-bit two's complement integer, unless an
  // "&" type mark asks for 32 bits.
  const bool longMark = at < line.size() && line[at] == '&';
  const auto bits = static_cast<std::uint32_t>(v);
  scan.whole = v <= 0xFFFFu && !longMark ? std::int32_t{static_cast<std::int16_t>(bits)} : static_cast<std::int32_t>(bits);
  scan.isWhole = v <= 0x7FFFFFFFu;
  scan.value = scan.whole;
  return scan;
}

// Whether `c` is a type mark; raises "Type mismatch" for one the number does
// not satisfy.
bool TakeTypeMark(char c, const NumberScan& scan) {
  switch (c) {
    case '!':
    case '#':
      return true;
    case '%':
      if (!scan.isWhole || scan.whole < -32768 || scan.whole > 32767) RaiseError(error::kTypeMismatch);
      return true;
    case '&':
      if (!scan.isWhole) RaiseError(error::kTypeMismatch);
      return true;
    default:
      return false;
  }
}

// The scan value as a figure: rounded to nearest, ties to even, in integer
// arithmetic, so the rounding mode of the process plays no part.
float RoundToFigure(double value) {
  const float figure = Extended::FromDouble(value).ToSingle();
  if ((std::bit_cast<std::uint32_t>(figure) & 0x7F800000u) == 0x7F800000u) RaiseError(error::kOverflow);
  return figure;
}

}  // namespace

NumberScan ScanNumber(std::string_view line, std::size_t start, int base) noexcept {
  const std::size_t at = std::min(start == 0 ? 0 : start - 1, line.size());
  return base == 16 || base == 8 ? ScanAmpersand(line, at, base) : ScanDecimal(line, at);
}

std::optional<float> FigureRule(std::string_view line) {
  std::size_t at = SkipSpaces(line, 0);  // the rule itself skips spaces; a decimal scan passes over every blank
  NumberScan scan;
  if (at < line.size() && line[at] == '&') {
    ++at;
    int base = 8;
    if (at < line.size() && (line[at] == 'H' || line[at] == 'h')) {
      base = 16;
      ++at;
    } else if (at < line.size() && (line[at] == 'O' || line[at] == 'o')) {
      ++at;
    }
    scan = ScanNumber(line, at + 1, base);
  } else {
    scan = ScanNumber(line, at + 1, 10);
  }
  at = scan.end - 1;
  // The type mark and the figure's own errors come before the test for
  // trailing text.
  if (at < line.size() && TakeTypeMark(line[at], scan)) ++at;
  if (scan.overflow) RaiseError(error::kOverflow);
  const float figure = RoundToFigure(scan.value);
  if (SkipSpaces(line, at) != line.size()) return std::nullopt;
  return figure;
}

}  // namespace kestrova::console
