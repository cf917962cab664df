#include "console/numbers/figure_rule.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/numbers/number_text.h"
#include "console/numbers/powers_of_ten.h"
#include "tests/numbers/exact_figure_text.h"
#include "tests/numbers/x87.h"

namespace kestrova::console {
namespace {

// What the figure rule makes of a line, as one comparable text: the figure's
// bits, "refused", or the error raised.
std::string Outcome(const std::string& line) {
  try {
    const std::optional<float> figure = FigureRule(line);
    if (!figure) return "refused";
    char bits[16];
    std::snprintf(bits, sizeof bits, "%08X", static_cast<unsigned>(std::bit_cast<std::uint32_t>(*figure)));
    return bits;
  } catch (const RuntimeError& raised) {
    return std::string(ErrorMessage(raised.number()));
  }
}

struct LineCase {
  const char* line;
  const char* outcome;
};

void ExpectOutcomes(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) EXPECT_EQ(Outcome(c.line), c.outcome) << "line [" << c.line << "]";
}

TEST(FigureRule, AcceptedLines) {
  ExpectOutcomes({
      {"2500", "451C4000"},
      {"1.07", "3F88F5C3"},
      {"   5.3   ", "40A9999A"},
      {".21", "3E570A3D"},
      {"-12", "C1400000"},
      {"1 000", "447A0000"},
      {"2 5 0 0 . 5", "451C4800"},
      {"1.5E3", "44BB8000"},
      {"1.5d3", "44BB8000"},
      {"15e+2", "44BB8000"},
      {"1 E 3", "447A0000"},
      {"2E", "40000000"},
      {"E5", "00000000"},
      {"+", "00000000"},
      {"-", "00000000"},
      {".", "00000000"},
      {"-0", "00000000"},
      {"", "00000000"},
      {"     ", "00000000"},
      {"123456789", "4CEB79A3"},
      {"99999999999999999999", "60AD78EC"},
      {"3.4028235E38", "7F7FFFFF"},
      {"340282346000000000000000000000000000000", "7F7FFFFF"},  // the direct way, just below the largest
      {"1E-40", "000116C2"},
      {"1E-45", "00000001"},
      {"7E-46", "00000000"},
      {"1E-50", "00000000"},
      {"-1E-50", "80000000"},
      {"5%", "40A00000"},
      {"5!", "40A00000"},
      {"5 #", "40A00000"},
      {"&H1F", "41F80000"},
      {"&h1f", "41F80000"},
      {"&O17", "41700000"},
      {"&17", "41700000"},
      {"&HFFFF", "BF800000"},
      {"&H8000", "C7000000"},
      {"&HFFFF&", "477FFF00"},
      {"&H10000", "47800000"},
      {"&", "00000000"},
      {"&H", "00000000"},
  });
}

TEST(FigureRule, RefusedLines) {
  ExpectOutcomes({
      {"12abc", "refused"},  {"1,000", "refused"},   {"$5", "refused"},     {"5-", "refused"},
      {"1.2.3", "refused"},  {"--5", "refused"},     {"5!!", "refused"},    {"1E5.5", "refused"},
      {"&18", "refused"},    {"&H1F %", "refused"},  {"5%!", "refused"},
      {"3.4028236E38", "Overflow"}, {"4E38", "Overflow"}, {"1E400", "Overflow"}, {"1E99999", "Overflow"},
      // Written with many digits, the figure goes the direct way from its
      // digits; just above the largest figure (3.40282347E38), on either side
      // of 2^128 (3.40282367E38), it is refused all the same.
      {"340282366000000000000000000000000000000", "Overflow"}, {"340282366000000000E21", "Overflow"},
      {"340282368000000000000000000000000000000", "Overflow"}, {"-340282366000000000000000000000000000000", "Overflow"},
      {"5.5%", "Type mismatch"},    {"5.%", "Type mismatch"},   {"5E0%", "Type mismatch"},
      {"40000%", "Type mismatch"},  {"%", "Type mismatch"},     {"3000000000&", "Type mismatch"},
  });
}

TEST(FigureRule, ErrorsComeBeforeTheTestForTrailingText) {
  ExpectOutcomes({
      {"5.5% x", "Type mismatch"},
      {"1E400 x", "Overflow"},
      {"4E38,", "Overflow"},
      {"1E400%", "Type mismatch"},  // the type mark is looked at first
  });
}

TEST(FigureRule, EdgeCases) {
  ExpectOutcomes({
      {"16777217", "4B800000"},  // ties to even
      {"0.1", "3DCCCCCD"},
      {"1E-99999", "00000000"},  // a huge exponent is held to the range, never wrapped
      {"-1E-99999", "80000000"},
      {"32767%", "46FFFE00"},
      {"-32768%", "C7000000"},
      {"32768%", "Type mismatch"},
      {"2147483647&", "4F000000"},
      {"-2147483648&", "CF000000"},
      {"2147483648&", "Type mismatch"},
      {"0%", "00000000"},
      {"&HFFFF%", "BF800000"},
      {"&H10000%", "Type mismatch"},
      {"&H7FFFFFFF&", "4F000000"},
      {"&H80000000&", "Type mismatch"},
      {"&H80000000", "CF000000"},
      {"&HFFFFFFFF", "BF800000"},
      {"&H100000000", "Overflow"},  // digits needing more than 32 bits
      {"&H000000000000001F", "41F80000"},
      {"&H100000000&", "Type mismatch"},
      {"..", "00000000"},         // a second point before any digit is taken and ends the number
      {"..5", "refused"},
      {"- 5", "C0A00000"},
      {"1E - 3", "3A83126F"},
      {"1\t0\r\n", "41200000"},  // tabs, line feeds and carriage returns are passed over inside a number
      {"2.5E+", "40200000"},
      {"&H 1F", "refused"},        // nothing is passed over in an ampersand form
      {"5&", "40A00000"},
      {"5 6", "42600000"},       // blanks inside a decimal number are passed over
      {"5.5!", "40B00000"},
  });
}

// Two notions of blank, different on purpose: the rule skips spaces alone
// before the number and after it or its type mark; the decimal scan passes
// over tabs, line feeds and carriage returns too, inside the number and
// behind it. An ampersand form passes over nothing.
TEST(FigureRule, TheRuleSkipsSpacesAndTheDecimalScanPassesWhitespace) {
  ExpectOutcomes({
      {"5\t", "40A00000"},      // the scan passes the tab behind the digits
      {"\t5", "40A00000"},      // and before them
      {"5\r\n", "40A00000"},
      {"5! ", "40A00000"},       // a space after the type mark is skipped
      {"5!\t", "refused"},      // a tab there is trailing text
      {"5%\n", "refused"},
      {"&H1F ", "41F80000"},
      {"&H1F\t", "refused"},
  });
}

TEST(FigureRule, DigitsAfterTheEighteenthOnlyMoveThePoint) {
  EXPECT_EQ(Outcome("1234567890123456789012"), Outcome("1.234567890123456789E21"));
  EXPECT_EQ(Outcome("1234567890123456789012"), Outcome("1.23456789012345678E21"));
  EXPECT_EQ(Outcome("0.000000000000000000001234567890123456789999"), Outcome("1.23456789012345678E-21"));
}

TEST(FigureRule, ExponentMagnitudeStopsAt32767) {
  // .000...01 with 32760 zeros is 10^-32761; an exponent that stops at 32767
  // brings it back to 10^6, whatever digits follow.
  const std::string tiny = "." + std::string(32760, '0') + "1E";
  EXPECT_EQ(Outcome(tiny + "32767"), "49742400");
  EXPECT_EQ(Outcome(tiny + "32768"), "49742400");
  EXPECT_EQ(Outcome(tiny + "99999999999999999999"), "49742400");
  const std::string huge = "1" + std::string(40000, '0');
  EXPECT_EQ(Outcome(huge), "Overflow");
  EXPECT_EQ(Outcome(huge + "E-32767"), "Overflow");
  EXPECT_EQ(Outcome("." + std::string(40000, '0') + "1E32767"), "00000000");
}

TEST(FigureRule, RoundingModeOfTheProcessPlaysNoPart) {
  std::mt19937 random(7);
  std::vector<std::string> lines = {"0.1", "1.07", "3.4028235E38", "1E-40", "16777217", "-2.7182818284590452353"};
  for (int i = 0; i < 2000; ++i) {
    lines.push_back(std::to_string(random()) + "." + std::to_string(random()) + "E" +
                    std::to_string(static_cast<int>(random() % 90) - 45));
  }
  std::vector<std::string> nearest;
  for (const std::string& line : lines) nearest.push_back(Outcome(line));
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Outcome(lines[i]), nearest[i]) << lines[i];
    std::fesetround(FE_TONEAREST);
  }
}

TEST(FigureRule, TheTextOfAnyFigureReadsBackToTheSameText) {
  std::mt19937 random(11);
  std::vector<std::uint32_t> patterns;
  for (int i = 0; i < 200000; ++i) patterns.push_back(static_cast<std::uint32_t>(random()));
  for (int k = -45; k <= 38; ++k) {  // the figures on either side of each power of ten
    const auto power = std::bit_cast<std::uint32_t>(std::strtof(("1e" + std::to_string(k)).c_str(), nullptr));
    for (std::uint32_t b = power - 3; b <= power + 3; ++b) patterns.push_back(b);
  }
  for (const std::uint32_t bits : patterns) {
    const auto figure = std::bit_cast<float>(bits);
    if (!std::isfinite(figure)) continue;
    const std::string text(FormatFigure(figure).view());
    const std::optional<float> read = FigureRule(text);
    ASSERT_TRUE(read.has_value()) << text;
    if (testing::IsPowerOfTenText(text)) continue;
    ASSERT_EQ(FormatFigure(*read).view(), text) << "bits " << std::hex << bits;
  }
}

TEST(FigureRule, SevenDigitsCannotTellEveryFigureNextToAPowerOfTen) {
  // 1.0000000623E+28 prints as 1E+28, which reads back as the figure nearest
  // 1E+28, 9.9999994421E+27 below it.
  EXPECT_EQ(FormatFigure(std::bit_cast<float>(0x6E013F3Au)).view(), " 1E+28");
  EXPECT_EQ(Outcome(" 1E+28"), "6E013F39");
  EXPECT_EQ(FormatFigure(std::bit_cast<float>(0x6E013F39u)).view(), " 9.999999E+27");
}

struct ScanCase {
  const char* line;
  std::size_t start;
  int base;
  double value;
  bool isWhole;
  std::int32_t whole;
  bool overflow;
  std::size_t end;
};

TEST(ScanNumber, ValuesWholeNumbersAndEnds) {
  const ScanCase cases[] = {
      {"12 !", 1, 10, 12, true, 12, false, 4},
      {"  -7  ", 1, 10, -7, true, -7, false, 7},
      {"x 42", 2, 10, 42, true, 42, false, 5},
      {"1.2.3", 1, 10, 1.2, false, 0, false, 4},   // the second point is not taken
      {"..5", 1, 10, 0, false, 0, false, 3},       // taken, and the number ends
      {"5E+", 1, 10, 5, false, 0, false, 4},
      {"5-", 1, 10, 5, true, 5, false, 2},
      {"-0", 1, 10, 0, true, 0, false, 3},
      {"2147483647", 1, 10, 2147483647, true, 2147483647, false, 11},
      {"-2147483648", 1, 10, -2147483648.0, true, INT32_MIN, false, 12},
      {"2147483648", 1, 10, 2147483648.0, false, 0, false, 11},
      {"99999999999", 1, 10, 99999999999.0, false, 0, false, 12},
      {"1E400", 1, 10, HUGE_VAL, false, 0, true, 6},
      {"1F&", 1, 16, 31, true, 31, false, 3},
      {"FFFF&", 1, 16, 65535, true, 65535, false, 5},
      {"FFFF", 1, 16, -1, true, -1, false, 5},
      {"7FFFFFFF", 1, 16, 2147483647, true, 2147483647, false, 9},
      {"80000000", 1, 16, -2147483648.0, false, INT32_MIN, false, 9},
      {"123456789", 1, 8, 342391, true, 342391, false, 8},
      {"1FFFFFFFF", 1, 16, HUGE_VAL, false, 0, true, 10},
      {"1F 2", 1, 16, 31, true, 31, false, 3},
  };
  for (const ScanCase& c : cases) {
    const NumberScan scan = ScanNumber(c.line, c.start, c.base);
    EXPECT_EQ(scan.value, c.value) << c.line;
    EXPECT_EQ(scan.isWhole, c.isWhole) << c.line;
    if (c.isWhole) {
      EXPECT_EQ(scan.whole, c.whole) << c.line;
    }
    EXPECT_EQ(scan.overflow, c.overflow) << c.line;
    EXPECT_EQ(scan.end, c.end) << c.line;
  }
}

TEST(ScanNumber, ZerosKeepTheWrittenSignOnlyWhenTheyComeFromRounding) {
  EXPECT_FALSE(std::signbit(ScanNumber("-0", 1, 10).value));
  EXPECT_FALSE(std::signbit(ScanNumber("-E5", 1, 10).value));
  EXPECT_TRUE(std::signbit(ScanNumber("-1E-400", 1, 10).value));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(ScanNumber("4.9406564584124654E-324", 1, 10).value), 1u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(ScanNumber("2E-324", 1, 10).value), 0u);
}

TEST(ScanNumber, OverflowLimitIsTheSmallestMagnitudeThatRoundsToAnInfiniteDouble) {
  // 2^1024 - 2^970 = 1.797693134862315807937...E308
  EXPECT_FALSE(ScanNumber("1.79769313486231570E308", 1, 10).overflow);
  EXPECT_EQ(ScanNumber("1.79769313486231570E308", 1, 10).value, 1.7976931348623157E308);
  EXPECT_TRUE(ScanNumber("1.7976931348623159E308", 1, 10).overflow);
  EXPECT_TRUE(ScanNumber("-1.8E308", 1, 10).overflow);
}

#ifdef KESTROVA_HAVE_X87

// The steps of the scan done on the x87 80-bit type: M exactly, a product
// with the table entry for each non-zero base-8 digit of |k|, smallest first,
// then the overflow test and the rounding to double.
double ScanStepsOnX87(std::uint64_t m, int k, bool& overflow) {
  long double x = static_cast<long double>(m);
  const bool negative = k < 0;
  const int magnitude = negative ? -k : k;
  const int digits[] = {magnitude & 7, (magnitude >> 3) & 7, magnitude >> 6};
  for (int place = 0; place < 3; ++place) {
    if (digits[place] != 0) x *= testing::ToX87(PowerOfTenEntry(negative, place, digits[place]).value());
  }
  const long double limit = testing::ToX87(Extended::FromFields(false, Extended::kBias + 1023, 0xFFFFFFFFFFFFFC00u));
  overflow = x >= limit;
  return overflow ? 0.0 : static_cast<double>(x);
}

// The same number written in several ways: plain, with a point moved in and
// the exponent moved to match, with leading zeros, with blanks between every
// character, with a minus sign.
TEST(ScanNumber, MatchesTheSameStepsOnTheX87) {
  const testing::X87Mode mode;
  std::mt19937_64 random(5);
  for (int i = 0; i < 200000; ++i) {
    std::string digits;
    int k = 0;
    if (i % 3 == 0) {
      // A multiple of 5^j with j decimals, which comes out even in binary.
      const int j = 1 + static_cast<int>(random() % 22);
      std::uint64_t fivePower = 1;
      for (int f = 0; f < j; ++f) fivePower *= 5;
      digits = std::to_string(fivePower * (1 + random() % (999999999999999999u / fivePower)));
      k = -j + static_cast<int>(digits.size()) - 18;
    } else {
      const int length = 1 + static_cast<int>(random() % 18);
      digits = std::to_string(1 + random() % 9);
      while (static_cast<int>(digits.size()) < length) digits += static_cast<char>('0' + random() % 10);
      k = i % 4 == 0 ? static_cast<int>(random() % 661) - 346 : static_cast<int>(random() % 81) - 40;
    }
    const int n = static_cast<int>(digits.size());
    std::uint64_t m = std::stoull(digits);
    for (int fill = n; fill < 18; ++fill) m *= 10;
    bool overflow = false;
    const double expected = ScanStepsOnX87(m, k, overflow);
    const int q = static_cast<int>(random() % static_cast<std::uint64_t>(n + 1));
    const std::string plain = digits + "E" + std::to_string(k + 18 - n);
    const std::string withPoint = digits.substr(0, static_cast<std::size_t>(q)) + "." +
                                  digits.substr(static_cast<std::size_t>(q)) + "e" + std::to_string(k + 18 - q);
    std::string spaced;
    for (const char c : withPoint) (spaced += c) += ' ';
    for (const std::string& line : {plain, withPoint, "000" + plain, spaced}) {
      const NumberScan scan = ScanNumber(line, 1, 10);
      ASSERT_EQ(scan.overflow, overflow) << line;
      if (!overflow) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(scan.value), std::bit_cast<std::uint64_t>(expected)) << line;
      }
      ASSERT_EQ(scan.end, line.size() + 1) << line;
    }
    const NumberScan negated = ScanNumber("-" + plain, 1, 10);
    if (!overflow) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(negated.value), std::bit_cast<std::uint64_t>(-expected)) << plain;
    }
  }
}

// Lines of up to 18 digits times 10^k, |k| up to 27, many of them exactly on
// or a last digit away from the halfway point between two neighbouring
// figures: the figure is the scan's steps on the x87, rounded once more to
// single precision.
TEST(FigureRule, MatchesTheSameStepsOnTheX87) {
  const testing::X87Mode mode;
  std::mt19937_64 random(6);
  const auto fivePower = [](int j) {
    std::uint64_t power = 1;
    for (int f = 0; f < j; ++f) power *= 5;
    return power;
  };
  for (int i = 0; i < 300000; ++i) {
    std::uint64_t digits = 0;
    int k = 0;
    if (i % 3 == 0) {
      // A figure with unit 2^-u has its halfway points at odd multiples of
      // 2^-(u + 1), which is 5^(u + 1) times 10^-(u + 1).
      const int u = static_cast<int>(random() % 13);
      const std::uint64_t significand = (std::uint64_t{1} << 23) + random() % (std::uint64_t{1} << 23);
      digits = (2 * significand + 1) * fivePower(u + 1);
      k = -(u + 1);
      const int more = static_cast<int>(random() % 3);  // decimals further down
      for (int extra = 0; extra < more && digits < 100'000'000'000'000'000u; ++extra, --k) digits *= 10;
      digits = digits - 1 + random() % 3;  // below, on, or above the halfway point
    } else if (i % 3 == 1) {
      // Halfway points o * 2^w above 2^24, with the odd o in (2^24, 2^25) a
      // multiple t * 5^k: the digits t * 2^(w - k) times 10^k.
      k = 1 + static_cast<int>(random() % 10);
      const std::uint64_t five = fivePower(k);
      const std::uint64_t first = ((std::uint64_t{1} << 24) / five + 1) | 1u;  // odd
      const std::uint64_t count = ((std::uint64_t{1} << 25) / five - first) / 2 + 1;
      const std::uint64_t t = first + 2 * (random() % count);
      digits = t << (random() % 30);
      digits = digits - 1 + random() % 3;
    } else {
      const int length = 1 + static_cast<int>(random() % 18);
      digits = 1 + random() % 9;
      for (int n = 1; n < length; ++n) digits = digits * 10 + random() % 10;
      k = static_cast<int>(random() % 45) - 27;
    }
    std::string text = std::to_string(digits);
    const int n = static_cast<int>(text.size());
    std::uint64_t m = digits;
    for (int fill = n; fill < 18; ++fill) m *= 10;
    bool overflow = false;
    const float expected = static_cast<float>(ScanStepsOnX87(m, n - 18 + k, overflow));
    if (k >= 0) {
      text += "E" + std::to_string(k);
    } else {
      const auto decimals = static_cast<std::size_t>(-k);
      if (decimals >= text.size()) text.insert(0, decimals - text.size() + 1, '0');
      text.insert(text.size() - decimals, ".");
    }
    for (const bool negative : {false, true}) {
      const std::string line = negative ? "-" + text : text;
      const std::optional<float> figure = FigureRule(line);
      ASSERT_TRUE(figure.has_value()) << line;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(*figure), std::bit_cast<std::uint32_t>(negative ? -expected : expected))
          << line;
    }
  }
}

#endif

}  // namespace
}  // namespace kestrova::console
