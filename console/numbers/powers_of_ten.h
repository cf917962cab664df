// The powers of ten that scale a typed number: 10^0 to 10^18 as 64-bit
// integers, and as extended values 10^n rounded to nearest to a 64-bit
// significand, for n = 1 to 7, 8 to 56 in steps of 8 and 64 to 320 in steps
// of 64, and their negatives. Any decimal exponent k with |k| up to 383 is the
// product of at most three entries, one for each base-8 digit of |k|. The
// positive entries up to 10^24 are exact; the others are rounded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/numbers/extended.h"

namespace kestrova::console {

// 10^0 to 10^18, exact in 64 bits.
inline constexpr auto kPowersOfTenTo18 = [] {
  std::array<std::uint64_t, 19> powers{};
  powers[0] = 1;
  for (std::size_t n = 1; n < powers.size(); ++n) powers[n] = powers[n - 1] * 10;
  return powers;
}();

struct PowerOfTen {
  int power;
  std::uint16_t biasedExponent;
  std::uint64_t significand;

  constexpr Extended value() const noexcept { return Extended::FromFields(false, biasedExponent, significand); }
};

// Positive powers first, then negative ones; within each, the steps 1..7,
// then 8..56, then 64..320.
inline constexpr std::array<PowerOfTen, 38> kPowersOfTen{{
    {1, 0x4002, 0xA000000000000000},
    {2, 0x4005, 0xC800000000000000},
    {3, 0x4008, 0xFA00000000000000},
    {4, 0x400C, 0x9C40000000000000},
    {5, 0x400F, 0xC350000000000000},
    {6, 0x4012, 0xF424000000000000},
    {7, 0x4016, 0x9896800000000000},
    {8, 0x4019, 0xBEBC200000000000},
    {16, 0x4034, 0x8E1BC9BF04000000},
    {24, 0x404E, 0xD3C21BCECCEDA100},
    {32, 0x4069, 0x9DC5ADA82B70B59E},
    {40, 0x4083, 0xEB194F8E1AE525FD},
    {48, 0x409E, 0xAF298D050E4395D7},
    {56, 0x40B9, 0x82818F1281ED44A0},
    {64, 0x40D3, 0xC2781F49FFCFA6D5},
    {128, 0x41A8, 0x93BA47C980E98CE0},
    {192, 0x427C, 0xE070F78D3927556B},
    {256, 0x4351, 0xAA7EEBFB9DF9DE8E},
    {320, 0x4426, 0x81842F29F2CCE376},
    {-1, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
    {-2, 0x3FF8, 0xA3D70A3D70A3D70A},
    {-3, 0x3FF5, 0x83126E978D4FDF3B},
    {-4, 0x3FF1, 0xD1B71758E219652C},
    {-5, 0x3FEE, 0xA7C5AC471B478423},
    {-6, 0x3FEB, 0x8637BD05AF6C69B6},
    {-7, 0x3FE7, 0xD6BF94D5E57A42BC},
    {-8, 0x3FE4, 0xABCC77118461CEFD},
    {-16, 0x3FC9, 0xE69594BEC44DE15B},
    {-24, 0x3FAF, 0x9ABE14CD44753B53},
    {-32, 0x3F94, 0xCFB11EAD453994BA},
    {-40, 0x3F7A, 0x8B61313BBABCE2C6},
    {-48, 0x3F5F, 0xBB127C53B17EC159},
    {-56, 0x3F44, 0xFB158592BE068D2F},
    {-64, 0x3F2A, 0xA87FEA27A539E9A5},
    {-128, 0x3E55, 0xDDD0467C64BCE4A1},
    {-192, 0x3D81, 0x91FF83775423CC06},
    {-256, 0x3CAC, 0xC0314325637A193A},
    {-320, 0x3BD7, 0xFD00B897478238D1},
}};

inline constexpr int kPowersPerSign = 19;

// The entry for 10^(sign * digit * 8^place), with digit 1 to 7 (1 to 5 for
// place 2) and place 0 to 2.
constexpr const PowerOfTen& PowerOfTenEntry(bool negative, int place, int digit) noexcept {
  return kPowersOfTen[static_cast<std::size_t>((negative ? kPowersPerSign : 0) + 7 * place + digit - 1)];
}

// The same entries as extended values, built by the compiler.
inline constexpr auto kPowerOfTenValues = [] {
  std::array<Extended, kPowersOfTen.size()> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = kPowersOfTen[i].value();
  return values;
}();

// 10^(sign * digit * 8^place) as an extended value; see PowerOfTenEntry.
constexpr const Extended& PowerOfTenValue(bool negative, int place, int digit) noexcept {
  return kPowerOfTenValues[static_cast<std::size_t>((negative ? kPowersPerSign : 0) + 7 * place + digit - 1)];
}

static_assert(
    [] {
      for (const bool negative : {false, true}) {
        for (int place = 0, step = 1; place < 3; ++place, step *= 8) {
          for (int digit = 1; digit <= (place == 2 ? 5 : 7); ++digit) {
            if (PowerOfTenEntry(negative, place, digit).power != (negative ? -1 : 1) * digit * step) return false;
          }
        }
      }
      return true;
    }(),
    "the table's order must match PowerOfTenEntry");

}  // namespace kestrova::console
