// What the renderer's files share and nothing else needs: the terminal's own
// colours, how a cell looks, numbers in sequences, cursor positioning and the
// cursor-shape sequences. The grid is drawn in render.cpp, with its colours in
// render_colours.cpp, the cursor in render_cursor.cpp and the rows in
// render_rows.cpp; the too-small notice in render_notice.cpp, and the
// hand-back in render_restore.cpp.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/host/cp437.h"
#include "console/host/terminal_modes.h"
#include "console/screen.h"

namespace kestrova::console::host::render_detail {

inline constexpr std::uint8_t kPlainAttr = 7;  // white on black: the terminal's own colours
inline constexpr Cell kPlainBlank{' ', kPlainAttr};

constexpr bool IsPlainPair(std::uint8_t attr) noexcept { return (attr & 0x7F) == kPlainAttr; }

// How a cell looks: every blank code shows a space, and a blank shows nothing
// of its foreground or blink, only its background.
constexpr Cell Look(Cell cell) noexcept {
  if (!IsBlankCode(cell.ch)) return cell;
  return Cell{' ', IsPlainPair(cell.attr) ? kPlainAttr : static_cast<std::uint8_t>(cell.attr & 0x70)};
}

// Blanks of this look can be erased: in the default colours on any terminal,
// in any background on one that erases in colour.
constexpr bool Erasable(Cell look, bool colourErase) noexcept {
  return IsBlankCode(look.ch) && (colourErase || look == kPlainBlank);
}

inline void AppendNumber(int number, std::string& out) {
  std::array<char, 12> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.append(digits.data(), end);
}

// CSI with one count, left out when it is 1 (the default of every sequence used).
inline void AppendCsi(int count, char final, std::string& out) {
  out += "\x1b[";
  if (count != 1) AppendNumber(count, out);
  out += final;
}

// Cursor shapes: DECSCUSR (blinking underline, blinking block, the
// terminal's default) or the Linux console's own (underline, lower half,
// its default).
struct CursorShapeCodes {
  std::string_view normal, insert, standard;
};
inline constexpr CursorShapeCodes kDecscusr{"\x1b[3 q", "\x1b[1 q", "\x1b[0 q"};
inline constexpr CursorShapeCodes kLinuxCursor{"\x1b[?2c", "\x1b[?4c", "\x1b[?0c"};

// Every mode of kTerminalModes set: held ones on, those forced off off.
inline void AppendModes(std::string& out) {
  for (const TerminalMode& mode : kTerminalModes) out += mode.set;
}

// CUP to (row, column), with the parameters that are 1 left out.
std::string CursorPosition(int row, int column);

}  // namespace kestrova::console::host::render_detail
