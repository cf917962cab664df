#include "console/host/pc_palette.h"

#include <gtest/gtest.h>

#include <array>

namespace kestrova::console::host {
namespace {

// The 256-colour palette's entries 16 to 255 as terminals define them: a
// 6x6x6 cube, then a ramp of 24 greys.
Rgb Entry(int index) {
  constexpr std::array<int, 6> kSteps = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {static_cast<std::uint8_t>(kSteps[static_cast<std::size_t>(cube / 36)]),
          static_cast<std::uint8_t>(kSteps[static_cast<std::size_t>(cube / 6 % 6)]),
          static_cast<std::uint8_t>(kSteps[static_cast<std::size_t>(cube % 6)])};
}

int SquaredDistance(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// Each entry of the table is the nearest to its colour, and strictly so:
// no other entry is as near.
TEST(PcPalette, TheNearest256EntriesAreRecomputedExactly) {
  for (std::size_t colour = 0; colour < kPcPalette.size(); ++colour) {
    SCOPED_TRACE(colour);
    const int chosen = kPcPalette256[colour];
    ASSERT_GE(chosen, 16);
    const int distance = SquaredDistance(kPcPalette[colour], Entry(chosen));
    for (int index = 16; index <= 255; ++index) {
      if (index == chosen) continue;
      EXPECT_GT(SquaredDistance(kPcPalette[colour], Entry(index)), distance) << "entry " << index;
    }
  }
}

// Checked by hand: brown #aa5500 is nearest (175, 95, 0), entry 16 + 36*3 +
// 6*1 = 130; yellow #ffff55 (255, 255, 95), 16 + 36*5 + 6*5 + 1 = 227; light
// grey #aaaaaa the grey 168 (232 + 16); dark grey #555555 the grey 88 (232 + 8).
TEST(PcPalette, BrownYellowAndTheGreys) {
  EXPECT_EQ(kPcPalette[6], (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(kPcPalette[14], (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(kPcPalette256[6], 130);
  EXPECT_EQ(kPcPalette256[14], 227);
  EXPECT_EQ(kPcPalette256[7], 248);
  EXPECT_EQ(kPcPalette256[8], 240);
  EXPECT_EQ(Entry(130), (Rgb{175, 95, 0}));
  EXPECT_EQ(Entry(227), (Rgb{255, 255, 95}));
  EXPECT_EQ(Entry(248), (Rgb{168, 168, 168}));
  EXPECT_EQ(Entry(240), (Rgb{88, 88, 88}));
}

}  // namespace
}  // namespace kestrova::console::host
