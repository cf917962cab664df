// The display's sixteen colours as the PC's text palette has them, and the
// entries of the 256-colour palette nearest to each.
#pragma once

#include <array>
#include <cstdint>

namespace kestrova::console::host {

struct Rgb {
  std::uint8_t red, green, blue;
  friend constexpr bool operator==(Rgb, Rgb) noexcept = default;
};

// Colour numbers 0 to 15: black, blue, green, cyan, red, magenta, brown,
// light grey, and their bright forms from dark grey to white.
inline constexpr std::array<Rgb, 16> kPcPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// For each colour number, the entry of 16 to 255 of the 256-colour palette
// (the 6x6x6 cube of steps 0, 95, 135, 175, 215, 255 and the grey ramp
// 8, 18 ... 238) at the least Euclidean distance in RGB; entries 0 to 15
// are each terminal's own and are never chosen. Brown is 130 (175, 95, 0),
// yellow 227 (255, 255, 95), the greys 248 (168) and 240 (88).
inline constexpr std::array<std::uint8_t, 16> kPcPalette256 = {
    16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231,
};

}  // namespace kestrova::console::host
