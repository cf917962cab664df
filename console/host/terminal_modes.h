// The terminal modes the renderer sets whenever it draws the whole screen
// (the first draw, every repaint, the too-small notice), each beside the
// step that undoes it in the restore; and the modes an earlier program may
// have left on that it forces off, which need no undo.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrova::console::host {

enum class ModeKind {
  kHeld,       // set while the program runs, undone by the restore
  kForcedOff,  // switched off at the start, the terminal's default: nothing to undo
};

struct TerminalMode {
  std::string_view what;
  ModeKind kind;
  std::string_view set;
  std::string_view undo;  // empty for a mode forced off
};

// The restore undoes them in the reverse order, so the cursor shows last,
// once it stands where the shell's line goes.
inline constexpr std::array<TerminalMode, 6> kTerminalModes = {{
    {"cursor hidden", ModeKind::kHeld, "\x1b[?25l", "\x1b[?25h"},
    {"autowrap off", ModeKind::kHeld, "\x1b[?7l", "\x1b[?7h"},
    {"application keypad", ModeKind::kHeld, "\x1b=", "\x1b>"},
    // A pasted block arrives framed, so nothing inside it acts as a key.
    {"bracketed paste", ModeKind::kHeld, "\x1b[?2004h", "\x1b[?2004l"},
    // Insert mode would push the rest of a row right as cells are written.
    {"insert mode", ModeKind::kForcedOff, "\x1b[4l", ""},
    // Origin mode would count rows from the top of the scroll region.
    {"origin mode", ModeKind::kForcedOff, "\x1b[?6l", ""},
}};

constexpr bool EveryHeldModeHasItsUndo() {
  for (const TerminalMode& mode : kTerminalModes) {
    if ((mode.kind == ModeKind::kHeld) == mode.undo.empty()) return false;
  }
  return true;
}
static_assert(EveryHeldModeHasItsUndo(), "a held mode has an undo, a mode forced off none");

constexpr std::size_t UndoLength() {
  std::size_t length = 0;
  for (const TerminalMode& mode : kTerminalModes) length += mode.undo.size();
  return length;
}

}  // namespace kestrova::console::host
