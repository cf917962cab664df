// The printed form of a figure: a sign character (blank or minus), then seven
// significant digits at most, in plain or exponent form.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrova::console {

// A number text, held in place: 2 to 13 characters, with room behind the
// longest for three more, so that a writer can put a blank and a line end
// after it in place.
struct NumberText {
  static constexpr std::size_t kMaxLength = 13;
  static constexpr std::size_t kRoom = kMaxLength + 3;
  std::array<char, kRoom> chars{};
  std::uint8_t length = 0;

  constexpr std::string_view view() const noexcept { return {chars.data(), length}; }
};

// The number text of any single-precision value, from its exact binary value.
// Its fast forms, and the general path they must equal, are named at the top
// of number_text.cpp.
NumberText FormatFigure(float figure) noexcept;

}  // namespace kestrova::console
