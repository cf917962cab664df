// Code page 437 on a terminal: each of the 256 codes as its Unicode glyph,
// encoded in UTF-8, and a plain ASCII look-alike for terminals that do not
// speak UTF-8. The codes below 32 and 127 have glyphs too, so a cell never
// sends a control byte; 0 and 255 show as blanks.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrova::console::host {

// The Unicode code point shown for each code (0 and 255 as a plain blank).
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The ASCII character shown for each code where UTF-8 is not available.
extern const std::array<char, 256> kCp437ToAscii;

// A glyph's bytes: at most three for the code points of the table.
struct Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
  constexpr std::string_view view() const noexcept { return {bytes.data(), length}; }
};

// UTF-8 encoding of one code point (U+0000 to U+10FFFF).
Glyph EncodeUtf8(char32_t code) noexcept;

// The bytes that show code page 437 code `code`: UTF-8, or ASCII.
Glyph Cp437Glyph(std::uint8_t code, bool utf8) noexcept;

// True for the codes that show as a blank cell.
constexpr bool IsBlankCode(std::uint8_t code) noexcept { return code == 0 || code == ' ' || code == 255; }

}  // namespace kestrova::console::host
