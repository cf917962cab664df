// The figure rule's fast path, aimed at where it can go wrong: the edges of
// the window of 2^16 units around a halfway point, inside which it leaves
// the figure to the general steps, and the digit exponents at and past the
// end of its table. Every expected figure comes from exact arithmetic on the
// decimal value.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "console/numbers/figure_quick.h"
#include "console/numbers/figure_rule.h"
#include "tests/numbers/big_integer.h"

namespace kestrova::console {
namespace {

using testing::BigInteger;

// A value v as its top 64 bits: v is in [top, top + 1) * 2^exponent, the
// leading bit of `top` set; `inexact` when v is not top * 2^exponent itself.
struct TopBits {
  std::uint64_t top = 0;
  int exponent = 0;
  bool inexact = false;
};

TopBits TopBitsOf(const BigInteger& value, int exponent, bool inexact) {
  const int low = testing::BitLength(value) - 64;
  if (low < 0) return {testing::BitsFrom(value, 0) << -low, exponent + low, inexact};
  return {testing::BitsFrom(value, low), exponent + low, inexact || testing::AnyBitBelow(value, low)};
}

// digits * 10^k, exactly.
TopBits ExactTopBits(std::uint64_t digits, int k) {
  BigInteger value = testing::Big(digits);
  if (k >= 0) {
    for (int i = 0; i < k; ++i) testing::MultiplyBy(value, 10);
    return TopBitsOf(value, 0, false);
  }
  // digits * 2^s / 10^-k, with s large enough to leave more than 64 bits.
  const int s = 64 + 4 * -k;
  for (int i = 0; i < s; ++i) testing::MultiplyBy(value, 2);
  bool inexact = false;
  for (int i = 0; i < -k; ++i) inexact = testing::DivideBy(value, 10) || inexact;
  return TopBitsOf(value, -s, inexact);
}

// The figure the general steps give: v rounded to a double, then to single
// precision, each to nearest with ties to even. Values whose top bits lie
// within 2 units of a double's halfway point are kept out of the tables
// below, as the extended steps before the double may round them either way.
std::uint32_t FigureBits(const TopBits& v) {
  const std::uint64_t rest = v.top & 0x7FF;
  EXPECT_TRUE(rest < 0x3FE || rest > 0x402) << "too near a double's halfway point";
  std::uint64_t value = (v.top >> 11) + (rest > 0x400 ? 1 : 0);  // 53 bits, or 2^53
  int exponent = v.exponent + 11;
  if (value >> 53 != 0) {
    value >>= 1;
    ++exponent;
  }
  const std::uint64_t dropped = value & ((std::uint64_t{1} << 29) - 1);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 28;
  std::uint64_t single = value >> 29;
  if (dropped > kHalf || (dropped == kHalf && (single & 1) != 0)) ++single;
  exponent += 29;
  if (single >> 24 != 0) {
    single >>= 1;
    ++exponent;
  }
  // The leading bit of `single` stands for 2^(exponent + 23).
  return (static_cast<std::uint32_t>(exponent + 23 + 127) << 23) | static_cast<std::uint32_t>(single & 0x7FFFFF);
}

std::optional<std::uint32_t> RuleBits(std::uint64_t digits, int k) {
  const std::optional<float> figure = FigureRule(std::to_string(digits) + "E" + std::to_string(k));
  if (!figure) return std::nullopt;
  return std::bit_cast<std::uint32_t>(*figure);
}

// The digits d (below 10^18) with d * 10^k in [top, top + 1) * 2^exponent
// for the exponent that makes d about 2^58, if there are any: the smallest d
// at or above top * 2^exponent / 10^k.
std::optional<std::uint64_t> DigitsWithTopBits(std::uint64_t top, int k) {
  const int tens = testing::BitLength(testing::TenToThe(k < 0 ? -k : 0));
  const int exponent = k >= 0 ? testing::BitLength(testing::TenToThe(k)) - 5 : 59 - 63 - tens;
  // d = ceil(top * 2^exponent * 10^-k)
  BigInteger value = testing::Big(top);
  for (int i = 0; i < exponent; ++i) testing::MultiplyBy(value, 2);
  for (int i = 0; i < -k; ++i) testing::MultiplyBy(value, 10);
  bool inexact = false;
  for (int i = 0; i < -exponent; ++i) inexact = testing::DivideBy(value, 2) || inexact;
  for (int i = 0; i < k; ++i) inexact = testing::DivideBy(value, 10) || inexact;
  if (inexact) testing::AddOne(value);
  if (testing::BitLength(value) > 60) return std::nullopt;
  const std::uint64_t digits = testing::BitsFrom(value, 0);
  if (digits >= 1'000'000'000'000'000'000u) return std::nullopt;
  const TopBits found = ExactTopBits(digits, k);
  if (found.top != top || found.exponent != exponent) return std::nullopt;
  return digits;
}

// The 40 bits below a figure's 24, counted in units of the 64th bit, at and
// around the edges of the window where the fast path stops, and near the
// halfway point inside it. The exponents are those at which digits of about
// 2^58 reach every such pattern of bits: from 10^-20 down the steps of
// 10^-k are fine enough, and from 10^5 up the factor 5^k mixes them.
TEST(FigureRuleFastPath, TheWindowEdgesAroundAHalfwayPointGiveTheExactFigure) {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 39;
  constexpr std::uint64_t kMargin = std::uint64_t{1} << 16;
  const std::uint64_t belows[] = {
      kHalf - kMargin - 2, kHalf - kMargin - 1, kHalf - kMargin, kHalf - kMargin + 1, kHalf - kMargin + 2,
      kHalf - 3,           kHalf - 1,           kHalf + 1,       kHalf + 3,
      kHalf + kMargin - 2, kHalf + kMargin - 1, kHalf + kMargin, kHalf + kMargin + 1, kHalf + kMargin + 2,
  };
  std::mt19937_64 random(16);
  for (const int k : {-27, -25, -22, -20, 5, 9, 12, 17, 20}) {
    for (const std::uint64_t below : belows) {
      SCOPED_TRACE(::testing::Message() << "10^" << k << ", below 0x" << std::hex << below);
      std::optional<std::uint64_t> digits;
      for (int attempt = 0; attempt < 100000 && !digits; ++attempt) {
        const std::uint64_t significand = (std::uint64_t{1} << 23) | (random() & 0x7FFFFF);
        digits = DigitsWithTopBits((significand << 40) | below, k);
      }
      ASSERT_TRUE(digits.has_value()) << "no digits found";
      const std::optional<std::uint32_t> rule = RuleBits(*digits, k);
      ASSERT_TRUE(rule.has_value()) << *digits;
      EXPECT_EQ(*rule, FigureBits(ExactTopBits(*digits, k))) << *digits << "E" << k;
    }
  }
}

// Up to 10^17 the random comparison with the x87 reaches; from 10^18 to the
// table's end, 10^27, and one past it, 10^28, with digits small enough that
// the figure stays in range, and their reciprocals.
TEST(FigureRuleFastPath, DigitExponents18To28GiveTheExactFigure) {
  std::mt19937_64 random(18);
  for (int magnitude = 18; magnitude <= 28; ++magnitude) {
    for (const int k : {magnitude, -magnitude}) {
      // At most 18 digits, and below 2^127 / 10^k, where the figure is far from
      // the overflow.
      std::uint64_t limit = 999'999'999'999'999'999u;
      if (k > 0) {
        BigInteger most = testing::TwoToThe(127);
        for (int i = 0; i < k; ++i) testing::DivideBy(most, 10);
        if (testing::BitLength(most) <= 60) limit = std::min(limit, testing::BitsFrom(most, 0));
      }
      for (int i = 0; i < 2000; ++i) {
        const std::uint64_t digits = 1 + random() % limit;
        const TopBits exact = ExactTopBits(digits, k);
        const std::uint64_t rest = exact.top & 0x7FF;
        if (rest >= 0x3FE && rest <= 0x402) continue;  // see FigureBits
        const std::optional<std::uint32_t> rule = RuleBits(digits, k);
        ASSERT_TRUE(rule.has_value()) << digits << "E" << k;
        ASSERT_EQ(*rule, FigureBits(exact)) << digits << "E" << k;
      }
    }
  }
}


// d / 10^f rounded once to a figure, to nearest with ties to even, by exact
// integer division: the quotient d * 2^s / 10^f taken to 24 bits.
std::uint32_t OnceRoundedBits(std::uint64_t d, int f) {
  std::uint64_t ten = 1;
  for (int i = 0; i < f; ++i) ten *= 10;
  int s = 24 + static_cast<int>(std::bit_width(ten)) - static_cast<int>(std::bit_width(d));
  while (((d << s) / ten) >> 24 != 0) --s;
  while (((d << s) / ten) >> 23 == 0) ++s;
  const std::uint64_t quotient = (d << s) / ten;
  const std::uint64_t twiceRemainder = 2 * ((d << s) % ten);
  const bool up = twiceRemainder > ten || (twiceRemainder == ten && (quotient & 1) != 0);
  // The leading bit of the quotient stands for 2^(23 - s); a carry out of
  // 24 bits moves the sum into the next binade.
  return (static_cast<std::uint32_t>(23 - s + 127) << 23) + static_cast<std::uint32_t>(quotient - (1u << 23)) + (up ? 1u : 0u);
}

// The short decimals' route, for every one it takes: all digits up to 2^24
// with one, two and three decimals.
TEST(FigureRuleFastPath, EveryShortDecimalIsItsValueRoundedOnce) {
  for (int f = 1; f <= figure::kMaxShortDecimals; ++f) {
    for (std::uint64_t d = 1; d <= figure::kWholeFigureLimit; ++d) {
      const float figure = figure::ShortDecimalFigure(d, f, false);
      if (std::bit_cast<std::uint32_t>(figure) != OnceRoundedBits(d, f)) {
        FAIL() << d << "E-" << f << ": 0x" << std::hex << std::bit_cast<std::uint32_t>(figure) << ", not 0x"
               << OnceRoundedBits(d, f);
      }
    }
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(figure::ShortDecimalFigure(318, 2, true)), std::bit_cast<std::uint32_t>(-3.18f));
}

// A plain decimal line (a sign or none, digits, one point at most, nothing
// after) is read at once; the same line with a blank behind it goes through
// the whole rule, as a blank after the number is the rule's to skip. The two
// must give the same figure, bit for bit: every line of one to five digits
// with the point at each place or nowhere, with and without a sign, and
// random lines of six to eighteen digits.
std::uint32_t FigureBitsOf(const std::string& line) {
  const std::optional<float> figure = FigureRule(line);
  EXPECT_TRUE(figure.has_value()) << line;
  return figure ? std::bit_cast<std::uint32_t>(*figure) : 0;
}

void ExpectPlainLineReadAsTheWholeRule(const std::string& line) {
  ASSERT_EQ(FigureBitsOf(line), FigureBitsOf(line + " ")) << '"' << line << '"';
}

void ExpectEveryPlacingOfThePoint(const std::string& digits) {
  for (const char* sign : {"", "-", "+"}) {
    ExpectPlainLineReadAsTheWholeRule(sign + digits);
    for (std::size_t at = 0; at <= digits.size(); ++at) {
      ExpectPlainLineReadAsTheWholeRule(sign + digits.substr(0, at) + "." + digits.substr(at));
    }
  }
}

TEST(FigureRuleFastPath, PlainDecimalLinesOfUpToFiveDigitsReadAsTheWholeRuleReadsThem) {
  for (int length = 1; length <= 5; ++length) {
    std::string digits(static_cast<std::size_t>(length), '0');
    for (;;) {
      ExpectEveryPlacingOfThePoint(digits);
      if (::testing::Test::HasFatalFailure()) return;
      std::size_t i = digits.size();  // the next string of digits, as an odometer turns
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) break;
      ++digits[i - 1];
    }
  }
}

TEST(FigureRuleFastPath, LongPlainDecimalLinesReadAsTheWholeRuleReadsThem) {
  std::mt19937_64 random(19);
  for (int i = 0; i < 20000; ++i) {
    const auto length = static_cast<std::size_t>(6 + random() % 13);
    std::string digits;
    for (std::size_t d = 0; d < length; ++d) digits += static_cast<char>('0' + random() % 10);
    if (random() % 4 == 0) digits[0] = '0';  // leading zeros count towards the eighteen digits
    ExpectEveryPlacingOfThePoint(digits);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Past eighteen digits, and at the whole numbers around 2^24, the whole rule
  // decides.
  for (const char* line : {"1234567890123456789", "0000000000000000001", "1.234567890123456789", "16777215",
                           "16777216", "16777217", "16777218", "-16777217", "33554433"}) {
    ExpectPlainLineReadAsTheWholeRule(line);
  }
}

}  // namespace
}  // namespace kestrova::console
