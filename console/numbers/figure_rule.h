// The figure rule: how a finished line of numeric entry becomes a figure.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::console {

// What ScanNumber read. Positions in the line count from 1; the position one
// past the last character means the line has ended.
struct NumberScan {
  double value = 0;          // the scan value (an infinity when `overflow`)
  std::int32_t whole = 0;    // the whole-number value, meaningful when `isWhole`
  bool isWhole = false;
  bool overflow = false;
  std::size_t end = 1;       // the first character not taken
};

// Reads one number from `line`, starting at position `start`. Base 10 reads
// a decimal number and passes over whitespace (space, tab, line feed,
// carriage return) between its characters and behind it. Base 16 or 8 reads the digits
// of an ampersand form: `start` is the first character after "&H", "&O" or
// "&", and nothing is passed over.
NumberScan ScanNumber(std::string_view line, std::size_t start, int base) noexcept;

// The figure in `line`, or nullopt when the line is refused ("Redo from start").
// Before the number, and after it or its type mark, only spaces are skipped.
// Raises error::kOverflow or error::kTypeMismatch as run-time errors.
std::optional<float> FigureRule(std::string_view line);

// The figure rule with a refused line given as a NaN, which no figure can be.
// A float comes back in a register; FigureRule, inline, makes the optional
// where it is used rather than through memory on every call.
float ReadFigure(std::string_view line);

inline std::optional<float> FigureRule(std::string_view line) {
  const float figure = ReadFigure(line);
  if (std::isnan(figure)) return std::nullopt;
  return figure;
}

}  // namespace kestrova::console
