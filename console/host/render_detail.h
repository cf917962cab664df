// What the renderer's files share and nothing else needs: the terminal's own
// colours, cursor positioning and the cursor-shape sequences. The grid is
// drawn in render.cpp, the too-small notice in render_notice.cpp, and the
// hand-back in render_restore.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/host/terminal_modes.h"
#include "console/screen.h"

namespace kestrova::console::host::render_detail {

inline constexpr std::uint8_t kPlainAttr = 7;  // white on black: the terminal's own colours
inline constexpr Cell kPlainBlank{' ', kPlainAttr};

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
