#include "console/numbers/figure_rule.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>

#include "console/errors.h"
#include "console/numbers/extended.h"
#include "console/numbers/powers_of_ten.h"
#include "console/numbers/uint128.h"

namespace kestrova::console {
namespace {

constexpr int kSignificantDigits = 18;
constexpr int kMaxExponent = 32767;
constexpr std::int64_t kMinDecimalExponent = -346;
constexpr std::int64_t kMaxDecimalExponent = 314;
constexpr auto kPowersOfTenTo18 = [] {  // 10^0 to 10^18, exact in 64 bits
  std::array<std::uint64_t, kSignificantDigits + 1> powers{};
  powers[0] = 1;
  for (std::size_t n = 1; n < powers.size(); ++n) powers[n] = powers[n - 1] * 10;
  return powers;
}();

// 2^1024 - 2^970: the largest double plus half a unit in its last place, the
// smallest magnitude that rounds to an infinite double.
constexpr Extended kOverflowLimit = Extended::FromFields(false, Extended::kBias + 1023, 0xFFFFFFFFFFFFFC00);

constexpr bool IsScanBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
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

  // Passes over blanks; a character above the blank costs one comparison.
  void PassBlanks() noexcept {
    while (at_ != end_ && static_cast<unsigned char>(*at_) <= ' ' && IsScanBlank(*at_)) ++at_;
  }
  void SkipSpaces() noexcept {
    while (at_ != end_ && *at_ == ' ') ++at_;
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

void AddDigit(Mantissa& m, unsigned digit) noexcept {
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
bool ReadMantissa(Reader& in, Mantissa& m) noexcept {
  for (in.PassBlanks(); !in.AtEnd(); in.PassBlanks()) {
    const char c = in.Peek();
    if (const unsigned digit = DecimalDigit(c); digit <= 9) {
      AddDigit(m, digit);
    } else if (c == '.' && !m.point) {
      m.point = true;
    } else if (c == '.' && !m.anyDigit) {
      in.Take();
      in.PassBlanks();
      return true;
    } else {
      break;
    }
    in.Take();
  }
  return false;
}

// Reads an exponent after its letter; the magnitude stops growing at 32767.
int ReadExponent(Reader& in) noexcept {
  in.PassBlanks();
  bool negative = false;
  if (!in.AtEnd() && IsSign(in.Peek())) {
    negative = in.Peek() == '-';
    in.Take();
    in.PassBlanks();
  }
  int magnitude = 0;
  for (; !in.AtEnd() && DecimalDigit(in.Peek()) <= 9; in.PassBlanks()) {
    magnitude = std::min(magnitude * 10 + static_cast<int>(DecimalDigit(in.Peek())), kMaxExponent);
    in.Take();
  }
  return negative ? -magnitude : magnitude;
}

// M * 10^k in extended precision: one multiplication for each non-zero base-8
// digit of |k|, the smallest power first, each rounded to 64 bits. The two
// low digits multiply by one when they are 0, which is exact and so the same
// value, without a branch that the input decides; the top digit is 0 for any
// |k| below 64.
Extended ScaleByPowerOfTen(std::uint64_t m, std::int64_t k) noexcept {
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
constexpr int kMaxWholeExponent = 15;
constexpr auto kWholeDigitLimits = [] {  // 2^53 / 10^e, rounded up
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
constexpr int kMaxExactDecimals = 22;  // 5^22 < 2^52
struct FivePower {
  std::uint64_t inverse;   // of 5^j modulo 2^64
  std::uint64_t limit;     // (2^64 - 1) / 5^j
  double scale;            // 2^-j, exact
};
constexpr auto kFivePowers = [] {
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

std::optional<double> ExactDoubleValue(std::uint64_t digits, std::int64_t exponent) noexcept {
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

void SetDecimalValue(NumberScan& scan, const Mantissa& m, int exponent, bool negative) noexcept {
  if (!m.anyNonzero) {
    scan.value = 0.0;  // +0, whatever sign was written
    return;
  }
  // The value is digits * 10^(e + p - digitCount), or M * 10^k with the
  // digits filled up to 18.
  const std::int64_t digitsExponent = exponent + m.pointPosition - m.digitCount;
  if (const std::optional<double> exact = ExactDoubleValue(m.digits, digitsExponent)) {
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

// The common shape without blanks inside: digits, an optional point and
// digits, an optional exponent, read in tight loops. Returns false, having
// moved nothing, when a blank or a second point turns up; the general reading
// then starts again and gives the same value for the same characters.
bool ReadCompact(Reader& in, Mantissa& m, int& exponent, bool& exponentLetter) noexcept {
  const char* p = in.Cursor();
  const char* const end = in.End();
  // Digits gather without a count; a number of more than 18 significant
  // digits, whose gathering may have wrapped around, is left to the general
  // reading.
  const auto gather = [&m, &p, end] {
    const char* const from = p;
    for (; p != end && DecimalDigit(*p) <= 9; ++p) m.digits = m.digits * 10 + DecimalDigit(*p);
    return p - from;
  };
  const char* const first = p;
  while (p != end && *p == '0') ++p;
  std::int64_t significantDigits = gather();
  m.pointPosition = significantDigits;
  m.anyNonzero = significantDigits != 0;
  m.anyDigit = p != first;
  if (p != end && *p == '.') {
    m.point = true;
    const char* const fraction = ++p;
    if (!m.anyNonzero) {
      while (p != end && *p == '0') ++p;
      m.pointPosition = -(p - fraction);
    }
    const std::int64_t fractionDigits = gather();
    significantDigits += fractionDigits;
    m.anyNonzero = m.anyNonzero || fractionDigits != 0;
    m.anyDigit = m.anyDigit || p != fraction;
  }
  if (significantDigits > kSignificantDigits) return false;
  m.digitCount = static_cast<int>(significantDigits);
  if (p != end && IsExponentLetter(*p)) {
    exponentLetter = true;
    bool negative = false;
    if (++p != end && IsSign(*p)) negative = *p++ == '-';
    int magnitude = 0;
    for (; p != end && DecimalDigit(*p) <= 9; ++p) {
      magnitude = std::min(magnitude * 10 + static_cast<int>(DecimalDigit(*p)), kMaxExponent);
    }
    exponent = negative ? -magnitude : magnitude;
  }
  if (p != end && (*p == '.' || IsScanBlank(*p))) return false;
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

DecimalNumber ReadDecimal(std::string_view line, std::size_t offset) noexcept {
  Reader in(line, offset);
  in.PassBlanks();
  bool negative = false;
  if (!in.AtEnd() && IsSign(in.Peek())) {
    negative = in.Peek() == '-';
    in.Take();
  }
  Mantissa m;
  int exponent = 0;
  bool exponentLetter = false;
  if (!ReadCompact(in, m, exponent, exponentLetter)) {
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

NumberScan ScanDecimal(std::string_view line, std::size_t offset) noexcept {
  DecimalNumber number = ReadDecimal(line, offset);
  SetDecimalValue(number.scan, number.m, number.exponent, number.negative);
  return number.scan;
}

// --- The figure of a number of a common size, straight from its digits -----------
//
// The value v = digits * 10^k (|k| <= 27, digits below 10^18) is taken as the
// top 64 bits of digits * P, where P is 5^k (exact) for k >= 0 and
// ceil(2^t / 5^-k) in [2^63, 2^64) for k < 0: the truncation and the rounded
// reciprocal are each off by less than 2^-63 of the value, 4 units of the
// last of the 64 bits at most. The general steps (extended precision, then
// double, then single) give round(v) to a figure unless a halfway point
// between two figures lies within 2^-51 of v (the double's rounding, 2^-53,
// and the extended steps, far below it), which is less than 2^13 of those
// units. So when the 40 bits below the figure's 24 lie more than 2^16 units
// from their half, the figure is v rounded from these bits; nearer, the
// general steps decide.

struct PowerFactor {
  std::uint64_t value;  // 10^k is value * 2^-shift, exactly for k >= 0, rounded up for k < 0
  int shift;
};

constexpr int kMaxQuickPower = 27;  // 5^27 < 2^63
constexpr auto kQuickPowers = [] {
  std::array<PowerFactor, 2 * kMaxQuickPower + 1> factors{};
  std::uint64_t five = 1;
  for (int j = 0; j <= kMaxQuickPower; ++j, five *= 5) {
    factors[static_cast<std::size_t>(kMaxQuickPower + j)] = {five, -j};
    if (j == 0) continue;
    const int t = 63 + static_cast<int>(std::bit_width(five));
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    for (int bit = t; bit >= 0; --bit) {  // long division of 2^t; the quotient fits 64 bits
      remainder = remainder * 2 + (bit == t ? 1u : 0u);
      quotient <<= 1;
      if (remainder >= five) {
        remainder -= five;
        quotient |= 1u;
      }
    }
    factors[static_cast<std::size_t>(kMaxQuickPower - j)] = {quotient + (remainder != 0 ? 1u : 0u), t + j};
  }
  return factors;
}();
static_assert(kQuickPowers[0].value >> 63 == 1 && kQuickPowers[kMaxQuickPower - 1].value >> 63 == 1);

std::optional<float> QuickFigure(const DecimalNumber& number) noexcept {
  const Mantissa& m = number.m;
  const std::int64_t digitsExponent = number.exponent + m.pointPosition - m.digitCount;
  if (!m.anyNonzero || digitsExponent > kMaxQuickPower || digitsExponent < -kMaxQuickPower) return std::nullopt;
  const PowerFactor& factor = kQuickPowers[static_cast<std::size_t>(kMaxQuickPower + digitsExponent)];
  const Uint128 product = MultiplyFull(m.digits, factor.value);  // below 2^124, not zero
  const int zeros = LeadingZeros(product);
  const std::uint64_t top = ShiftLeft(product, zeros).high;
  constexpr std::uint64_t kBelowMask = (std::uint64_t{1} << 40) - 1;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 39;
  constexpr std::uint64_t kMargin = std::uint64_t{1} << 16;
  const std::uint64_t below = top & kBelowMask;
  if (below - (kHalf - kMargin) <= 2 * kMargin) return std::nullopt;
  // v is at least 10^-27, far above the subnormals; from 2^127 up, where
  // rounding may reach the overflow, the general steps decide.
  const int exponent = 127 - zeros - factor.shift;  // of the leading bit
  if (exponent >= 127) return std::nullopt;
  std::uint32_t bits = (static_cast<std::uint32_t>(exponent + 127) << 23) + static_cast<std::uint32_t>((top >> 40) & 0x7FFFFFu);
  bits += below > kHalf ? 1u : 0u;  // a carry moves into the next binade
  if (number.negative) bits |= 0x80000000u;
  return std::bit_cast<float>(bits);
}

// The value of a digit in base 16 or 8; `base` or more for any other character.
constexpr unsigned DigitValue(char c, unsigned base) noexcept {
  unsigned value = DecimalDigit(c);
  if (c >= 'A' && c <= 'F') value = static_cast<unsigned>(c - 'A') + 10;
  if (c >= 'a' && c <= 'f') value = static_cast<unsigned>(c - 'a') + 10;
  return value < base ? value : base;
}

NumberScan ScanAmpersand(std::string_view line, std::size_t offset, unsigned base) noexcept {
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
  const float figure = RoundToSingle(value);
  if ((std::bit_cast<std::uint32_t>(figure) & 0x7F800000u) == 0x7F800000u) RaiseError(error::kOverflow);
  return figure;
}

}  // namespace

NumberScan ScanNumber(std::string_view line, std::size_t start, int base) noexcept {
  const std::size_t offset = std::min(start == 0 ? 0 : start - 1, line.size());
  return base == 16 || base == 8 ? ScanAmpersand(line, offset, static_cast<unsigned>(base)) : ScanDecimal(line, offset);
}

float ReadFigure(std::string_view line) {
  Reader in(line, 0);
  in.SkipSpaces();  // the rule itself skips spaces; a decimal scan passes over every blank
  NumberScan scan;
  std::optional<float> quick;
  if (in.PeekIs('&')) {
    in.Take();
    unsigned base = 8;
    if (in.PeekIs('H') || in.PeekIs('h')) {
      base = 16;
      in.Take();
    } else if (in.PeekIs('O') || in.PeekIs('o')) {
      in.Take();
    }
    scan = ScanAmpersand(line, in.Offset(), base);
  } else {
    DecimalNumber number = ReadDecimal(line, in.Offset());
    quick = QuickFigure(number);
    if (!quick) SetDecimalValue(number.scan, number.m, number.exponent, number.negative);
    scan = number.scan;
  }
  Reader after(line, scan.end - 1);
  // The type mark and the figure's own errors come before the test for
  // trailing text.
  if (!after.AtEnd() && TakeTypeMark(after.Peek(), scan)) after.Take();
  if (scan.overflow) RaiseError(error::kOverflow);
  const float figure = quick ? *quick : RoundToFigure(scan.value);
  after.SkipSpaces();
  return after.AtEnd() ? figure : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace kestrova::console
