#include "console/numbers/number_text.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "console/fast_paths.h"
#include "console/numbers/uint128.h"

// The digits come from the exact binary value m * 2^e of the figure (m below
// 2^24). For the decimal exponent q that leaves eight or nine digits, the
// integer floor(m * 2^e / 10^q) is computed exactly with integer arithmetic
// only; its first eight digits are the figure's eight leading digits, so
// rounding on the eighth is exact whatever follows it.
//
// Two fast forms, off in the exact-only build (console/fast_paths.h): a
// short whole figure is its own text (PutShortWhole), which must be the text
// RoundToSevenDigits and LayPlain give it; and the digits of the common
// figures come from one 64-bit product (TruncatedDigits), which must equal
// TruncatedDigitsWide.

namespace kestrova::console {
namespace {

constexpr std::uint64_t kTenTo7 = 10'000'000;
constexpr std::uint64_t kTenTo8 = 100'000'000;

// --- Exact tables, computed by the compiler -----------------------------------

constexpr Uint128 TimesFive(const Uint128& v) noexcept {
  const Uint128 low = MultiplyFull(v.low, 5);
  return {v.high * 5 + low.high, low.low};
}

constexpr int BitLength(const Uint128& v) noexcept { return 128 - LeadingZeros(v); }

// 5^r for r = 0 to 53: the smallest subnormal, about 1.4E-45, needs r = 53 to
// bring eight digits in front of the point; 5^53 < 2^124.
constexpr int kMaxPowerOfFive = 53;
constexpr auto kPowersOfFive = [] {
  std::array<Uint128, kMaxPowerOfFive + 1> powers{};
  powers[0] = {0, 1};
  for (std::size_t r = 1; r < powers.size(); ++r) powers[r] = TimesFive(powers[r - 1]);
  return powers;
}();

// ceil(2^shift / 5^q), with the shift that puts the value in [2^127, 2^128).
struct Reciprocal {
  Uint128 value;
  int shift = 0;
};

constexpr Reciprocal CeilingReciprocal(const Uint128& divisor) noexcept {
  const int shift = 127 + BitLength(divisor);
  Uint128 quotient;
  Uint128 remainder;
  for (int bit = shift; bit >= 0; --bit) {  // long division of 2^shift
    remainder = ShiftLeft(remainder, 1);
    if (bit == shift) remainder.low |= 1u;
    quotient = ShiftLeft(quotient, 1);
    if (!Below(remainder, divisor)) {
      remainder = Subtract(remainder, divisor);
      quotient.low |= 1u;
    }
  }
  if (remainder != Uint128{}) quotient = Add(quotient, {0, 1});
  return {quotient, shift};
}

// q = 1 to 31: the largest figure, about 3.4E+38, has 39 digits in front of
// the point.
constexpr int kMaxReciprocal = 31;
constexpr auto kReciprocalsOfFive = [] {
  std::array<Reciprocal, kMaxReciprocal + 1> reciprocals{};
  for (std::size_t q = 1; q < reciprocals.size(); ++q) reciprocals[q] = CeilingReciprocal(kPowersOfFive[q]);
  return reciprocals;
}();
static_assert(kReciprocalsOfFive[kMaxReciprocal].value.high >> 63 == 1);

// --- The eight leading digits --------------------------------------------------

struct Uint192 {
  std::array<std::uint64_t, 3> words{};  // lowest first
};

constexpr Uint192 MultiplySmall(std::uint32_t m, const Uint128& v) noexcept {
  const Uint128 low = MultiplyFull(v.low, m);
  const Uint128 high = MultiplyFull(v.high, m);
  const std::uint64_t middle = low.high + high.low;
  return {{low.low, middle, high.high + (middle < low.high ? 1u : 0u)}};
}

// The low 64 bits of v >> count, for count 0 to 191.
constexpr std::uint64_t ShiftRight(const Uint192& v, int count) noexcept {
  const auto word = static_cast<std::size_t>(count / 64);
  const int bit = count % 64;
  const std::uint64_t next = word + 1 < v.words.size() && bit != 0 ? v.words[word + 1] << (64 - bit) : 0;
  return (v.words[word] >> bit) | next;
}

// 5^27 < 2^63, so m * 5^r < 2^87 for r up to 27.
constexpr int kMaxNarrowPowerOfFive = 27;
static_assert(kPowersOfFive[kMaxNarrowPowerOfFive].high == 0 && kPowersOfFive[kMaxNarrowPowerOfFive].low >> 63 == 0);

// 5^17 < 2^40, so m * 5^r < 2^64 for r up to 17: every figure from 10^-10 to
// 10^8, whose digits come from one 64-bit product and a shift.
constexpr int kMaxShortPowerOfFive = 17;
static_assert(kPowersOfFive[kMaxShortPowerOfFive].low < (std::uint64_t{1} << 40));

// floor(log10(2^n)), exact for |n| up to 400; a figure needs -149 to 127.
constexpr int FloorLog10OfPowerOfTwo(int n) noexcept { return (n * 78913) >> 18; }

// floor(m * 2^e / 10^q), exactly, when it is below 10^9 and 10^q is not
// within a short product's reach. Kept out of line, so that its 192-bit
// work space costs the common figures no stack guard.
[[gnu::noinline]] constexpr std::uint64_t TruncatedDigitsWide(std::uint32_t m, int e, int q) noexcept {
  if (q <= 0) {
    // m * 2^e * 10^r = (m * 5^r) * 2^(e + r): an exact product, then a shift.
    const int r = -q;
    if (r <= kMaxNarrowPowerOfFive) {  // the product fits 128 bits
      const Uint128 product = MultiplyFull(m, kPowersOfFive[static_cast<std::size_t>(r)].low);
      return e + r >= 0 ? product.low << (e + r) : ShiftRight(product, -(e + r)).low;
    }
    const Uint192 product = MultiplySmall(m, kPowersOfFive[static_cast<std::size_t>(r)]);
    return e + r >= 0 ? product.words[0] << (e + r) : ShiftRight(product, -(e + r));
  }
  // Here e >= q, so N = m * 2^(e - q) is a whole number and the digits are
  // floor(N / 5^q). With C = ceil(2^t / 5^q) >= 2^127, N * C / 2^t exceeds
  // N / 5^q by less than N / 2^t < 10^9 / 2^127, itself below 1 / 5^q; the
  // fraction of N / 5^q is a multiple of 1 / 5^q below 1, so the excess never
  // reaches the next whole number and the floor is exact.
  const Reciprocal& reciprocal = kReciprocalsOfFive[static_cast<std::size_t>(q)];
  return ShiftRight(MultiplySmall(m, reciprocal.value), reciprocal.shift - (e - q));
}

// The same for any q, the common figures at once: with r = -q up to 17 the
// exact product m * 5^r fits 64 bits, and the shift by e + r that follows
// stays below 64 places, as the result is at least 1.
constexpr std::uint64_t TruncatedDigits(std::uint32_t m, int e, int q) noexcept {
  const int r = -q;
  if (!kFastPaths || r < 0 || r > kMaxShortPowerOfFive) return TruncatedDigitsWide(m, e, q);
  const std::uint64_t product = m * kPowersOfFive[static_cast<std::size_t>(r)].low;
  const int shift = e + r;
  return shift >= 0 ? product << shift : product >> -shift;
}

// The significand of the rounded magnitude: digits d1..d7 (trailing zeros
// included) and the point position p, the magnitude being 0.d1...d7 * 10^p.
struct RoundedDigits {
  std::uint32_t digits;
  int pointPosition;
};

constexpr RoundedDigits RoundToSevenDigits(std::uint32_t m, int e) noexcept {
  // With 2^(L-1) <= m * 2^e < 2^L, floor(log10) is this estimate or one more.
  const int length = static_cast<int>(std::bit_width(m)) + e;
  int pointPosition = FloorLog10OfPowerOfTwo(length - 1) + 1;
  std::uint64_t digits = TruncatedDigits(m, e, pointPosition - 8);
  if (digits >= kTenTo8) {
    digits /= 10;  // floor(floor(x) / 10) = floor(x / 10)
    ++pointPosition;
  }
  // Eight truncated digits: an eighth digit of 5 or more rounds up, so an
  // exact half rounds away from zero and later digits play no part.
  auto seven = static_cast<std::uint32_t>((digits + 5) / 10);
  if (seven == kTenTo7) {  // 9999999 carried
    seven = static_cast<std::uint32_t>(kTenTo7 / 10);
    ++pointPosition;
  }
  return {seven, pointPosition};
}

// --- Layout --------------------------------------------------------------------

class TextWriter {
 public:
  explicit TextWriter(NumberText& text) noexcept : text_(text) {}
  void Put(char c) noexcept { text_.chars[text_.length++] = c; }
  void Put(std::string_view chars) noexcept {
    for (const char c : chars) Put(c);
  }

 private:
  NumberText& text_;
};

// Plain form with p = 1, for the texts that stand for no figure.
void PutNonFinite(TextWriter& out, std::string_view digits) noexcept {
  out.Put(digits[0]);
  out.Put('.');
  out.Put(digits.substr(1));
}

// --- Digits eight to a word ------------------------------------------------------
//
// Eight characters travel in one 64-bit word, the first in the lowest byte,
// and are laid out with shifts and masks in registers; each word is stored
// once.

constexpr std::uint64_t LowBytes(int count) noexcept {  // a mask of the `count` lowest bytes, count 0 to 7
  return (std::uint64_t{1} << (8 * count)) - 1;
}

constexpr std::uint64_t kZeroChars = 0x3030303030303030u;  // eight '0'

// The eight decimal digits of a number below 10^8, as byte values 0 to 9,
// the first digit in the lowest byte: split into two halves of four digits,
// each half into two pairs, each pair into two digits, every lane at once.
// The products stay inside their lanes: 9999 * 5243 < 2^32, 99 * 103 < 2^16.
constexpr std::uint64_t DigitBytes(std::uint32_t value) noexcept {
  const std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  const std::uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007Fu;  // a / 100 for a < 43699
  const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;  // a / 10 for a < 179
  return tens | ((pairs - tens * 10) << 8);
}

static_assert(
    [] {
      for (std::uint64_t a = 0; a < 10000; ++a) {
        if ((a * 5243) >> 19 != a / 100 || (a < 100 && (a * 103) >> 10 != a / 10)) return false;
      }
      return true;
    }(),
    "the lane divisions are exact for the values they meet");

// Stores the `count` (at most 8) lowest bytes of `word`, lowest first.
void StoreChars(char* at, std::uint64_t word, std::size_t count) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &word, count);
  } else {
    for (std::size_t i = 0; i < count; ++i) at[i] = static_cast<char>(word >> (8 * i));
  }
}

// The characters after the sign, up to eight, and how many they are.
struct Laid {
  std::uint64_t chars;
  std::size_t length;
};

// Plain form: no point when p >= n; no zero in front of a leading point.
// `digits` holds d1..d8 as characters, d(n+1) onwards '0'.
constexpr Laid LayPlain(std::uint64_t digits, int n, int p) noexcept {
  if (p >= n) return {digits, static_cast<std::size_t>(p)};  // the zeros up to the point are in `digits`
  if (p > 0) {  // d1..dp . d(p+1)..dn: n + 1 characters, d8 drops off
    const int shift = 8 * p;
    return {(digits & LowBytes(p)) | (std::uint64_t{'.'} << shift) | ((digits >> shift) << (shift + 8)),
            static_cast<std::size_t>(n + 1)};
  }
  const int zeros = -p;  // zeros + n <= 7
  const std::uint64_t fill = (kZeroChars << 8) & LowBytes(zeros + 1);
  return {std::uint64_t{'.'} | fill | (digits << (8 * (zeros + 1))), static_cast<std::size_t>(1 + zeros + n)};
}

// Exponent form: d1[.d2...dn]E+xx, the exponent p - 1 in two digits; the
// significand part here, the exponent part from ExponentChars.
constexpr Laid LaySignificand(std::uint64_t digits, int n) noexcept {
  if (n == 1) return {digits & 0xFFu, 1};
  return {(digits & 0xFFu) | (std::uint64_t{'.'} << 8) | ((digits >> 8) << 16), static_cast<std::size_t>(n + 1)};
}

constexpr std::uint64_t ExponentChars(int p) noexcept {
  const int exponent = p - 1;
  const auto magnitude = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);  // below 100
  return std::uint64_t{'E'} | ((exponent < 0 ? std::uint64_t{'-'} : std::uint64_t{'+'}) << 8) | ((magnitude / 10 + '0') << 16) |
         ((magnitude % 10 + '0') << 24);
}

// A whole figure below 10^7, m * 2^e with e from -23 to 0 and no bit of m
// below the point: its value has seven digits at most, so it is its own
// text, without rounding, point or exponent. Zero when the figure is not one.
constexpr std::uint32_t ShortWholeValue(std::uint32_t m, int e) noexcept {
  if (e > 0 || e < -23) return 0;
  const int fractionBits = -e;
  if ((m & ((1u << fractionBits) - 1)) != 0) return 0;
  const std::uint32_t value = m >> fractionBits;
  return value < kTenTo7 ? value : 0;
}

void PutShortWhole(NumberText& text, char sign, std::uint32_t value) noexcept {
  const std::uint64_t bytes = DigitBytes(value);  // eight digits, the leading zeros in the low bytes
  const auto leadingZeros = static_cast<unsigned>(std::countr_zero(bytes)) / 8;  // 1 to 7, as value < 10^7
  text.chars[0] = sign;
  StoreChars(&text.chars[1], (bytes + kZeroChars) >> (8 * leadingZeros), 8);
  text.length = static_cast<std::uint8_t>(1 + 8 - leadingZeros);
}

void PutFinite(NumberText& text, char sign, std::uint32_t m, int e) noexcept {
  if (const std::uint32_t whole = kFastPaths ? ShortWholeValue(m, e) : 0; whole != 0) {
    PutShortWhole(text, sign, whole);
    return;
  }
  const RoundedDigits rounded = RoundToSevenDigits(m, e);
  const std::uint64_t bytes = DigitBytes(rounded.digits * 10);                    // d1..d7 and a 0
  const int n = 8 - static_cast<int>(static_cast<unsigned>(std::countl_zero(bytes)) / 8);  // d1 is never 0
  const std::uint64_t digits = bytes + kZeroChars;
  const int p = rounded.pointPosition;
  text.chars[0] = sign;
  if (p > 7 || p - n < -7) {
    const Laid significand = LaySignificand(digits, n);
    StoreChars(&text.chars[1], significand.chars, 8);
    StoreChars(&text.chars[1 + significand.length], ExponentChars(p), 4);
    text.length = static_cast<std::uint8_t>(1 + significand.length + 4);
  } else {
    const Laid plain = LayPlain(digits, n, p);
    StoreChars(&text.chars[1], plain.chars, 8);
    text.length = static_cast<std::uint8_t>(1 + plain.length);
  }
}

constexpr std::uint32_t kSignBit = 0x80000000u;
constexpr std::uint32_t kExponentMask = 0x7F800000u;
constexpr std::uint32_t kFractionMask = 0x007FFFFFu;
constexpr std::uint32_t kIndefinite = 0xFFC00000u;  // the negative quiet NaN with only the top fraction bit

// Not a figure: laid out as a plain number with p = 1, so "1#INF" reads 1.#INF.
std::string_view NonFiniteDigits(std::uint32_t bits) noexcept {
  if ((bits & kFractionMask) == 0) return "1#INF";
  return bits == kIndefinite ? "1#IND" : "1#NAN";
}

}  // namespace

NumberText FormatFigure(float figure) noexcept {
  const auto bits = std::bit_cast<std::uint32_t>(figure);
  const std::uint32_t field = (bits & kExponentMask) >> 23;
  const std::uint32_t fraction = bits & kFractionMask;
  NumberText text;
  const bool zero = field == 0 && fraction == 0;
  const char sign = (bits & kSignBit) != 0 && !zero ? '-' : ' ';
  if (field == 0xFF || zero) {
    TextWriter out(text);
    out.Put(sign);
    if (zero) {
      out.Put('0');
    } else {
      PutNonFinite(out, NonFiniteDigits(bits));
    }
    return text;
  }
  // A subnormal's field 0 stands for the exponent of field 1, without the
  // leading bit.
  const bool normal = field != 0;
  const std::uint32_t m = normal ? fraction | 0x00800000u : fraction;
  PutFinite(text, sign, m, static_cast<int>(normal ? field : 1) - 150);
  return text;
}

}  // namespace kestrova::console
