/*
 * Checks Extended's sums, products, quotients and conversions, and the 128-bit multiply and divide
 * helpers, against independently obtained results. Fixed tables pin down ties, range edges and
 * signed zeros with answers worked out by hand. Random operands come from a seeded Sampler and are
 * judged by exact arithmetic rounded once and, where KESTROVA_HAVE_X87 is defined, by long double
 * arithmetic as well. The randomized Extended arithmetic and floating-point conversion loops stop
 * soon after ten failures, so that one broken operation does not flood the log.
 */
#include "console/numbers/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "tests/numbers/exact_extended.h"
#include "tests/numbers/x87.h"

namespace kestrova::console {
namespace {

// The top bit of the 64-bit significand, stored explicitly. It weighs 1 at biased exponent kBias,
// so kLead | kLead >> 1 stands for 1.5 there, and bit 0 for 2^-63.
constexpr std::uint64_t kLead = Extended::kLeadingBit;

// The exponent is narrowed to 16 bits without a check, so callers must pass 0 to 0x7FFF, with the
// sign kept apart.
Extended E(bool negative, int biasedExponent, std::uint64_t significand) {
  return Extended::FromFields(negative, static_cast<std::uint16_t>(biasedExponent), significand);
}
// Fits normal numbers only: kBias + exponent has to stay within 1 to 0x7FFE, since 0 marks zeros
// and subnormals and 0x7FFF infinities and NaNs.
Extended Pow2(int exponent) { return E(false, Extended::kBias + exponent, kLead); }

// Writes sign, exponent and significand in hex, so the smallest subnormal reads "+0:1". Comparing
// these strings tells -0 from +0, and a failing check prints the fields themselves.
std::string Show(const Extended& x) {
  std::ostringstream out;
  out << (x.negative() ? "-" : "+") << std::hex << x.biasedExponent() << ":" << x.significand();
  return out.str();
}

// Results are compared as bit patterns because == on floating-point values would take -0 for +0.
std::uint64_t DoubleBits(double d) { return std::bit_cast<std::uint64_t>(d); }
std::uint32_t SingleBits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Samples of more than one million pairs each; KESTROVA_LONG_TESTS asks for a
// hundred times as many.
int SampleCount() { return std::getenv("KESTROVA_LONG_TESTS") != nullptr ? 100'000'000 : 1'000'000; }

// Canonical random values: mostly normal numbers around a centre exponent,
// with subnormals, zeros, infinities and NaNs mixed in.
class Sampler {
 public:
  // Each test passes its own fixed seed, and the standard fixes mt19937_64's output, so a failing
  // sample comes back on the next run.
  explicit Sampler(std::uint64_t seed) : random_(seed) {}

  // Of 100 kinds, one each gives a zero, an infinity and a NaN, three give subnormals, fourteen
  // normals with shortened significands and eighty normals with full random ones. The exponent is
  // a biased one, drawn evenly from centre - spread to centre + spread.
  Extended Around(int centre, int spread) {
    const std::uint64_t kind = random_() % 100;
    const bool negative = (random_() & 1u) != 0;
    if (kind == 0) return E(negative, 0, 0);
    if (kind == 1) return Extended::Infinity(negative);
    if (kind == 2) return E(negative, 0x7FFF, kLead | (random_() >> 1));
    // The shift of 1 to 63 keeps the leading bit clear, as a biased exponent of 0 requires, and
    // varies the length of the significand. A long shift can leave nothing, so a zero may come out
    // here too.
    if (kind < 6) return E(negative, 0, random_() >> (1 + random_() % 63));  // subnormal
    std::uint64_t significand = kLead | random_();
    // Clears the lowest 0 to 63 bits. The leading bit survives even a shift of 63, which leaves an
    // exact power of two.
    if (kind < 20) significand &= ~std::uint64_t{0} << (random_() % 64);  // short significands make ties
    // Clamping keeps the number normal whatever the centre. With centre 1 and spread 70 the draw
    // runs from -69 to 71, and everything below 1 becomes 1, so samples gather at the edge of the
    // range.
    const int exponent = std::clamp(centre + static_cast<int>(random_() % static_cast<std::uint64_t>(2 * spread + 1)) - spread, 1, 0x7FFE);
    return E(negative, exponent, significand);
  }
  Extended Any() { return Around(Extended::kBias, 16382); }
  std::uint64_t Bits() { return random_(); }
  bool Coin() { return (random_() & 1u) != 0; }

 private:
  std::mt19937_64 random_;
};

struct Expectation {
  Extended result;
  Extended expected;
  const char* what;
};

TEST(Extended, HardCasesRoundToNearestEven) {
  const Extended one = Pow2(0);
  // 1.5 * 2^1.
  const Extended three = E(false, Extended::kBias + 1, kLead | kLead >> 1);
  const Extended minNormal = E(false, 1, kLead);
  const Extended minSubnormal = E(false, 0, 1);
  // Neighbours of one are 2^-63 apart above it but 2^-64 below it, so the tie is at 2^-64 when
  // adding and at 2^-65 when subtracting. In the product, (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: the
  // last term is half a unit, and the even significand stays.
  const Expectation cases[] = {
      {one + Pow2(-64), one, "tie, even stays"},
      {E(false, Extended::kBias, kLead | 1) + Pow2(-64), E(false, Extended::kBias, kLead | 2), "tie, odd rounds up"},
      {E(false, Extended::kBias, ~std::uint64_t{0}) + Pow2(-64), Pow2(1), "carry out of the significand"},
      {one - Pow2(-65), one, "a tie just below one rounds up to even"},
      {one - Pow2(-64), E(false, Extended::kBias - 1, ~std::uint64_t{0}), "one bit of cancellation"},
      {one - E(false, Extended::kBias - 1, ~std::uint64_t{0}), Pow2(-64), "all 64 bits cancel"},
      {E(false, Extended::kBias, kLead | 1u << 31) * E(false, Extended::kBias, kLead | 1u << 31),
       E(false, Extended::kBias, kLead | std::uint64_t{1} << 32), "product on a tie"},
      {one / three, E(false, Extended::kBias - 2, 0xAAAAAAAAAAAAAAABu), "one third"},
      {minNormal * E(false, Extended::kBias - 1, kLead), E(false, 0, kLead >> 1), "result becomes subnormal"},
      {minSubnormal / Pow2(1), E(false, 0, 0), "half the smallest subnormal ties to zero"},
      {E(false, 0, 3) / Pow2(1), E(false, 0, 2), "subnormal tie to even"},
      {E(false, 0, kLead - 1) + minSubnormal, minNormal, "largest subnormal grows into the normal range"},
      {E(false, 0x7FFE, ~std::uint64_t{0}) * Pow2(1), Extended::Infinity(false), "overflow"},
      {E(true, 0, 0) + E(true, 0, 0), E(true, 0, 0), "-0 + -0"},
      {three - three, E(false, 0, 0), "x - x is +0"},
      {E(false, 0, 0) * E(true, Extended::kBias, kLead), E(true, 0, 0), "sign of a zero product"},
      {one / E(false, 0, 0), Extended::Infinity(false), "division by zero"},
      {one.Negated() / E(false, 0, 0), Extended::Infinity(true), "negative division by zero"},
  };
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);  // integer arithmetic: the process's mode changes nothing
    for (const Expectation& c : cases) EXPECT_EQ(Show(c.result), Show(c.expected)) << c.what << ", mode " << mode;
    std::fesetround(FE_TONEAREST);
  }
  // Only being a NaN is required here; the sign and payload are left open.
  EXPECT_TRUE((E(false, 0, 0) / E(false, 0, 0)).IsNaN());
  EXPECT_TRUE((Extended::Infinity(false) - Extended::Infinity(false)).IsNaN());
  EXPECT_TRUE((Extended::Infinity(true) * E(false, 0, 0)).IsNaN());
}

TEST(Extended, HardConversionCases) {
  // A double keeps 53 of the 64 bits, so bit 11 is its unit and bit 10 the half. Below the normals
  // the unit is fixed at 2^-1074: 54 one bits at exponent -1023 make 2^-1022 - 2^-1076, a quarter
  // unit under the smallest normal, and round up to it. At the top, 2^1024 - 2^970 ties between
  // the largest double, which is odd, and infinity; one less in the significand gives the largest
  // double.
  const struct {
    Extended value;
    std::uint64_t doubleBits;
  } toDouble[] = {
      {E(false, Extended::kBias, kLead | 1u << 10), 0x3FF0000000000000u},              // tie, even stays
      {E(false, Extended::kBias, kLead | 3u << 10), 0x3FF0000000000002u},              // tie, odd rounds up
      {E(false, Extended::kBias, kLead | 1u << 10 | 1u), 0x3FF0000000000001u},         // just past the tie
      {Pow2(-1075), 0},                                                                 // half the smallest: even
      {E(false, Extended::kBias - 1075, kLead | 1), 1},                                 // past half
      {E(false, Extended::kBias - 1074, kLead | kLead >> 1), 2},                        // 1.5 units: tie to even
      {E(false, Extended::kBias - 1023, ~std::uint64_t{0} << 10), 0x0010000000000000u}, // up into the normals
      {E(false, Extended::kBias + 1023, ~std::uint64_t{0} << 10), 0x7FF0000000000000u}, // 2^1024 - 2^970
      {E(true, Extended::kBias + 1023, (~std::uint64_t{0} << 10) - 1), 0xFFEFFFFFFFFFFFFFu},
  };
  for (const auto& c : toDouble) EXPECT_EQ(DoubleBits(c.value.ToDouble()), c.doubleBits) << Show(c.value);
  // Here 24 bits are kept and bit 39 is the half. Half the smallest single, 2^-150, ties to zero,
  // while one more bit in the significand brings it up to 2^-149. Results that vanish keep their
  // sign.
  const struct {
    Extended value;
    std::uint32_t singleBits;
  } toSingle[] = {
      {E(false, Extended::kBias + 127, ~std::uint64_t{0} << 39), 0x7F800000u},          // 2^128 - 2^103
      {E(false, Extended::kBias + 127, (~std::uint64_t{0} << 39) - 1), 0x7F7FFFFFu},
      {Pow2(-150), 0},
      {E(true, Extended::kBias - 150, kLead | 1), 0x80000001u},
      {Pow2(-149), 1},
      {E(false, 0, 5), 0},  // far below: a zero
      {E(true, 0, 5), 0x80000000u},
  };
  for (const auto& c : toSingle) EXPECT_EQ(SingleBits(c.value.ToSingle()), c.singleBits) << Show(c.value);
  // Subnormal doubles and singles are normal numbers in the wider exponent range, so they must
  // come out with the leading bit set: three units of 2^-149 become 1.5 * 2^-148.
  EXPECT_EQ(Show(Extended::FromDouble(std::bit_cast<double>(std::uint64_t{1}))), Show(Pow2(-1074)));
  EXPECT_EQ(Show(Extended::FromSingle(std::bit_cast<float>(0x00000003u))), Show(E(false, Extended::kBias - 148, kLead | kLead >> 1)));
  // INT64_MIN has no positive counterpart in 64 bits, yet its magnitude 2^63 must come out whole.
  // In the next check 52 is 1.625 * 2^5, and binary 1.101 gives the leading digit D.
  EXPECT_EQ(Show(Extended::FromInteger(INT64_MIN)), Show(E(true, Extended::kBias + 63, kLead)));
  EXPECT_EQ(Show(Extended::FromInteger(-52)), Show(E(true, Extended::kBias + 5, 0xD000000000000000u)));
}

TEST(Uint128, PortableProductMatchesTheCompilersProduct) {
  Sampler sample(4);
  const std::uint64_t edges[] = {0, 1, 0xFFFFFFFFu, 0x100000000u, ~std::uint64_t{0}, kLead};
  for (const std::uint64_t a : edges) {
    for (const std::uint64_t b : edges) ASSERT_EQ(MultiplyFullPortable(a, b), MultiplyFull(a, b)) << a << " " << b;
  }
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t a = sample.Bits();
    // The second factor's length varies from 64 bits down to one or none, so products with an
    // empty or nearly empty high half occur as well.
    const std::uint64_t b = sample.Bits() >> (sample.Bits() % 64);
    ASSERT_EQ(MultiplyFullPortable(a, b), MultiplyFull(a, b)) << a << " " << b;
  }
}

TEST(Uint128, PortableQuotientMatchesTheCompilersQuotient) {
  Sampler sample(5);
  const std::uint64_t divisors[] = {1, 3, 0xFFFFFFFFu, 0x100000000u, kLead, kLead | 1, ~std::uint64_t{0}};
  for (const std::uint64_t d : divisors) {
    // The high half has to stay below the divisor, or the quotient would not fit in 64 bits. d - 1
    // is the largest one allowed; for d = 1 all three choices are 0.
    for (const std::uint64_t high : {std::uint64_t{0}, d - 1, d / 2}) {
      for (const std::uint64_t low : {std::uint64_t{0}, ~std::uint64_t{0}, kLead}) {
        ASSERT_EQ(DivideWidePortable(high, low, d), DivideWide(high, low, d)) << high << " " << low << " " << d;
      }
    }
  }
  for (int i = 0; i < 100000; ++i) {
    // Setting the lowest bit keeps the divisor from being zero after a long shift, and the
    // remainder below then keeps the high half under it.
    const std::uint64_t d = (sample.Bits() >> (sample.Bits() % 64)) | 1u;
    const std::uint64_t high = sample.Bits() % d;
    const std::uint64_t low = sample.Bits();
    ASSERT_EQ(DivideWidePortable(high, low, d), DivideWide(high, low, d)) << high << " " << low << " " << d;
  }
}

// Against the exact reference, on every platform: finite operands from
// every binade, near each other and far apart, so that the results take in
// cancellation, ties, subnormal results and overflow.
int ExactSampleCount() { return std::getenv("KESTROVA_LONG_TESTS") != nullptr ? 2'500'000 : 25'000; }

// Draws again until the value is a finite nonzero number, because infinities and NaNs have no
// exact value and a zero could not serve as divisor. Each rejected draw advances the caller's
// sampler.
Extended FiniteNonZero(Sampler& sample, int centre, int spread) {
  for (;;) {
    const Extended x = sample.Around(centre, spread);
    if (x.IsFinite() && !x.IsZero()) return x;
  }
}

TEST(ExtendedAgainstExactArithmetic, ArithmeticOnRandomOperands) {
  using testing::ExactValue;
  Sampler sample(11);
  const int count = ExactSampleCount();
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    const Extended a = i % 4 == 0 ? FiniteNonZero(sample, Extended::kBias, 16382) : FiniteNonZero(sample, Extended::kBias, 200);
    // Subnormals are scaled like biased exponent 1, so that is the centre for their neighbours.
    const int near = a.biasedExponent() == 0 ? 1 : a.biasedExponent();
    // Within 70 binades, two 64-bit significands range from full cancellation to one lying wholly
    // below the other's last bit. As i % 4 == 0 implies i % 2 == 0, an operand from the whole
    // range gets a near partner, and their product often leaves the range.
    const Extended b = i % 2 == 0 ? FiniteNonZero(sample, near, 70) : FiniteNonZero(sample, Extended::kBias, 16382);
    const ExactValue x = testing::ExactOf(a);
    const ExactValue y = testing::ExactOf(b);
    // Flipping only the sign loses nothing, so the exact sum serves for the difference too.
    const ExactValue minusY{!y.negative, y.n, y.exponent};
    const struct {
      Extended ours;
      ExactValue exact;
      char op;
    } results[] = {{a + b, testing::ExactSum(x, y), '+'},
                   {a - b, testing::ExactSum(x, minusY), '-'},
                   {a * b, testing::ExactProduct(x, y), '*'},
                   {a / b, testing::ExactQuotient(x, y), '/'}};
    for (const auto& r : results) {
      // The exact result is rounded once, straight to the extended format, which is what a
      // correctly rounded operation must deliver.
      const Extended expected = testing::ToExtended(testing::RoundExact(r.exact, testing::kExtendedBinary));
      if (r.ours != expected) {
        ++failures;
        ADD_FAILURE() << Show(a) << " " << r.op << " " << Show(b) << ": " << Show(r.ours) << " instead of "
                      << Show(expected);
      }
    }
  }
}

TEST(ExtendedAgainstExactArithmetic, ConversionsOnRandomValues) {
  Sampler sample(12);
  const int count = ExactSampleCount();
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    // Spreads of 1100 and 160 binades reach past both ends of the double and single ranges, so
    // overflow, subnormal results and underflow to zero are all drawn.
    const Extended nearDouble = FiniteNonZero(sample, Extended::kBias, 1100);
    const Extended nearSingle = FiniteNonZero(sample, Extended::kBias, 160);
    const std::uint64_t d = sample.Bits();
    const auto f = static_cast<std::uint32_t>(sample.Bits());
    // An exponent field of all ones is an infinity or a NaN, which has no exact value; the ||
    // below then skips the widening check for that pattern.
    const bool dFinite = ((d >> 52) & 0x7FF) != 0x7FF;
    const bool fFinite = ((f >> 23) & 0xFF) != 0xFF;
    const auto extended = [](const testing::ExactValue& v) {
      return testing::ToExtended(testing::RoundExact(v, testing::kExtendedBinary));
    };
    // The numbers passed with d and f are the fraction width, the exponent width and the bias.
    // Narrowing is compared with one rounding of the exact value, so a result rounded twice would
    // show up at a tie.
    const bool ok =
        DoubleBits(nearDouble.ToDouble()) ==
            testing::ToIeeeBits(testing::RoundExact(testing::ExactOf(nearDouble), testing::kDoubleBinary),
                                testing::kDoubleBinary, 11) &&
        SingleBits(nearSingle.ToSingle()) ==
            testing::ToIeeeBits(testing::RoundExact(testing::ExactOf(nearSingle), testing::kSingleBinary),
                                testing::kSingleBinary, 8) &&
        (!dFinite || Extended::FromDouble(std::bit_cast<double>(d)) == extended(testing::ExactOfIeee(d, 52, 11, 1023))) &&
        (!fFinite || Extended::FromSingle(std::bit_cast<float>(f)) == extended(testing::ExactOfIeee(f, 23, 8, 127)));
    if (!ok) {
      ++failures;
      ADD_FAILURE() << Show(nearDouble) << " " << Show(nearSingle) << " " << std::hex << d << " " << f;
    }
  }
}

#ifdef KESTROVA_HAVE_X87

using testing::FromX87;
using testing::SameAsX87;
using testing::ToX87;

TEST(ExtendedAgainstX87, ArithmeticOnRandomOperands) {
  const testing::X87Mode mode;
  Sampler sample(1);
  const int count = SampleCount();
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    // Zeros, infinities and NaNs stay in here, unlike in the exact comparison, since the hardware
    // defines a result for them. If a is infinite or a NaN, the centre 0x7FFF is clamped and b is
    // drawn from the top binades.
    const Extended a = i % 4 == 0 ? sample.Any() : sample.Around(Extended::kBias, 200);
    const Extended b = i % 2 == 0 ? sample.Around(a.biasedExponent() == 0 ? 1 : a.biasedExponent(), 70) : sample.Any();
    const long double x = ToX87(a);
    const long double y = ToX87(b);
    const struct {
      Extended ours;
      long double theirs;
      char op;
    } results[] = {{a + b, x + y, '+'}, {a - b, x - y, '-'}, {a * b, x * y, '*'}, {a / b, x / y, '/'}};
    for (const auto& r : results) {
      if (!SameAsX87(r.ours, r.theirs)) {
        ++failures;
        ADD_FAILURE() << Show(a) << " " << r.op << " " << Show(b) << ": " << Show(r.ours) << " instead of "
                      << Show(FromX87(r.theirs));
      }
    }
  }
}

TEST(ExtendedAgainstX87, ConversionsOnRandomValues) {
  const testing::X87Mode mode;
  Sampler sample(2);
  const int count = SampleCount();
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    const Extended nearDouble = sample.Around(Extended::kBias, 1100);
    const Extended nearSingle = sample.Around(Extended::kBias, 160);
    const double d = std::bit_cast<double>(sample.Bits());
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(sample.Bits()));
    const double toDouble = nearDouble.ToDouble();
    const double hardDouble = static_cast<double>(ToX87(nearDouble));
    const float toSingle = nearSingle.ToSingle();
    const float hardSingle = static_cast<float>(ToX87(nearSingle));
    // When ours is a NaN, the hardware's need only be one too, whatever its payload; other results
    // must agree in every bit, the sign of zero included.
    const bool ok = (std::isnan(toDouble) ? std::isnan(hardDouble) : DoubleBits(toDouble) == DoubleBits(hardDouble)) &&
                    (std::isnan(toSingle) ? std::isnan(hardSingle) : SingleBits(toSingle) == SingleBits(hardSingle)) &&
                    SameAsX87(Extended::FromDouble(d), static_cast<long double>(d)) &&
                    SameAsX87(Extended::FromSingle(f), static_cast<long double>(f));
    if (!ok) {
      ++failures;
      ADD_FAILURE() << Show(nearDouble) << " " << Show(nearSingle) << " " << std::hex << DoubleBits(d) << " "
                    << SingleBits(f);
    }
  }
}

TEST(ExtendedAgainstX87, IntegersConvertExactly) {
  const testing::X87Mode mode;
  Sampler sample(3);
  for (int i = 0; i < 100000; ++i) {
    // Shifting by 0 to 63 gives integers of every length instead of nearly all huge ones. A 64-bit
    // significand holds each of them, so both conversions are exact and no rounding is involved.
    const auto value = static_cast<std::int64_t>(sample.Bits() >> (sample.Bits() % 64));
    const std::int64_t signedValue = sample.Coin() ? -value : value;
    ASSERT_TRUE(SameAsX87(Extended::FromInteger(signedValue), static_cast<long double>(signedValue))) << signedValue;
  }
}

#endif

}  // namespace
}  // namespace kestrova::console
