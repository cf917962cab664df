// The printed form of a figure: a sign character (blank or minus), then seven
// significant digits at most, in plain or exponent form.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrova::console {

// A number text, held in place: 2 to 13 characters.
struct NumberText {
  static constexpr std::size_t kMaxLength = 13;
  std::array<char, kMaxLength> chars{};
  std::uint8_t length = 0;

  constexpr std::string_view view() const noexcept { return {chars.data(), length}; }
};

// The number text of any single-precision value, from its exact binary value.
NumberText FormatFigure(float figure) noexcept;

}  // namespace kestrova::console
