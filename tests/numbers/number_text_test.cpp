#include "console/numbers/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/numbers/exact_figure_text.h"

namespace kestrova::console {
namespace {

std::string Text(float figure) { return std::string(FormatFigure(figure).view()); }
float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct DisplayCase {
  float figure;
  const char* text;
};

TEST(FormatFigure, EdgeCaseTable) {
  const DisplayCase cases[] = {
      {2500.0f, " 2500"},
      {1.07f, " 1.07"},
      {0.21f, " .21"},
      {5.3f, " 5.3"},
      {128.17f, " 128.17"},
      {130000.0f, " 130000"},
      {26245.28f, " 26245.28"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {1048576.5f, " 1048577"},
      {1234567.5f, " 1234568"},
      {65536.125f, " 65536.13"},
      {100000.05f, " 100000"},
      {999999.94f, " 999999.9"},
      {0.5f, " .5"},
      {0.001f, " .001"},
      {0.0012345f, " .0012345"},
      {0.00123456f, " 1.23456E-03"},
      {0.01234567f, " 1.234567E-02"},
      {0.1234567f, " .1234567"},
      {2.0f / 3.0f, " .6666667"},
      {1E-7f, " .0000001"},
      {1.5E-7f, " 1.5E-07"},
      {1E-8f, " 1E-08"},
      {FromBits(1), " 1.401298E-45"},
      {FLT_MAX, " 3.402823E+38"},
      {1E+38f, " 1E+38"},
      {-37.5f, "-37.5"},
      {-0.21f, "-.21"},
      {-1E-8f, "-1E-08"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
  };
  for (const DisplayCase& c : cases) EXPECT_EQ(Text(c.figure), c.text) << "bits " << std::hex << std::bit_cast<std::uint32_t>(c.figure);
}

TEST(FormatFigure, NonFiniteValuesReadAsPlainFormWithOneDigitBeforeThePoint) {
  const struct {
    std::uint32_t bits;
    const char* text;
  } cases[] = {
      {0x7F800000u, " 1.#INF"}, {0xFF800000u, "-1.#INF"}, {0xFFC00000u, "-1.#IND"}, {0x7FC00000u, " 1.#NAN"},
      {0xFFC00001u, "-1.#NAN"}, {0x7F800001u, " 1.#NAN"}, {0xFFFFFFFFu, "-1.#NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(FromBits(c.bits)), c.text) << std::hex << c.bits;
}

TEST(FormatFigure, LengthsStayWithinTheNumberText) {
  // The longest texts: a negative exponent form with seven digits, a plain
  // form with seven digits after the point.
  EXPECT_EQ(Text(-FLT_MAX), "-3.402823E+38");
  EXPECT_EQ(Text(-1.234567E-20f), "-1.234567E-20");
  EXPECT_EQ(Text(-0.0123457f), "-.0123457");
}

// Boundaries where a formatter goes wrong: neighbours of powers of ten, exact
// halves at the eighth digit, carries through seven nines, subnormals and the
// ends of the range.
std::vector<std::uint32_t> BoundaryBits() {
  std::vector<std::uint32_t> bits;
  const auto around = [&](float centre, int spread) {
    const auto middle = static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(centre));
    for (std::int64_t b = middle - spread; b <= middle + spread; ++b) {
      if (b >= 0 && b < 0x7F800000) bits.push_back(static_cast<std::uint32_t>(b));
    }
  };
  for (int k = -45; k <= 38; ++k) {
    around(std::strtof(("1e" + std::to_string(k)).c_str(), nullptr), 40);
    around(std::strtof(("9.9999995e" + std::to_string(k)).c_str(), nullptr), 40);  // 9999999.5-style carries
    around(std::strtof(("1.0000005e" + std::to_string(k)).c_str(), nullptr), 8);
  }
  for (std::uint32_t whole = 1u << 20; whole < (1u << 20) + 4000; ++whole) {
    bits.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(whole) + 0.5f));  // exact halves
    bits.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(whole * 2) + 0.5f));
  }
  for (std::uint32_t b = 0; b < 20000; ++b) bits.push_back(b);                // small subnormals
  for (std::uint32_t b = 0x7FFFFF; b > 0x7FFFFF - 2000; --b) bits.push_back(b);  // largest subnormals
  for (std::uint32_t b = 0x7F7FFFFF; b > 0x7F7FFFFF - 2000; --b) bits.push_back(b);
  return bits;
}

TEST(FormatFigure, AgreesWithExactExpansionOnBoundaries) {
  const testing::ExactFigureText exact;
  for (const std::uint32_t b : BoundaryBits()) {
    for (const std::uint32_t bitsWithSign : {b, b | 0x80000000u}) {
      ASSERT_EQ(Text(FromBits(bitsWithSign)), exact(bitsWithSign)) << "bits " << std::hex << bitsWithSign;
    }
  }
}

TEST(FormatFigure, AgreesWithExactExpansionOnRandomBitPatterns) {
  const testing::ExactFigureText exact;
  std::mt19937 random(20240601);
  for (int i = 0; i < 400000; ++i) {
    const auto bits = static_cast<std::uint32_t>(random());
    ASSERT_EQ(Text(FromBits(bits)), exact(bits)) << "bits " << std::hex << bits;
  }
}


// Most figures a worksheet prints lie between 10^-10 and 10^8, where the
// digits come from one 64-bit product, and many are whole numbers below
// 10^7, which are their own text: random figures across that range, every
// whole number up to 2^17 and a stride of them up to 10^7, each with both
// signs, against the exact expansion.
TEST(FormatFigure, AgreesWithExactExpansionWhereTheShortRoutesApply) {
  const testing::ExactFigureText exact;
  const auto check = [&exact](float figure) {
    for (const float signed_ : {figure, -figure}) {
      const auto bits = std::bit_cast<std::uint32_t>(signed_);
      ASSERT_EQ(Text(signed_), exact(bits)) << "bits " << std::hex << bits;
    }
  };
  const std::uint32_t low = std::bit_cast<std::uint32_t>(1E-10f);
  const std::uint32_t high = std::bit_cast<std::uint32_t>(1E+8f);
  std::mt19937 random(1708);
  for (int i = 0; i < 200000; ++i) {
    check(FromBits(low + static_cast<std::uint32_t>(random()) % (high - low)));
    if (HasFatalFailure()) return;
  }
  for (std::uint32_t whole = 1; whole <= (1u << 17); ++whole) {
    check(static_cast<float>(whole));
    if (HasFatalFailure()) return;
  }
  for (std::uint32_t whole = 1u << 17; whole < 10'000'100; whole += 997) {
    check(static_cast<float>(whole));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kestrova::console
