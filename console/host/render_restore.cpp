// The bytes that hand the terminal back after whatever the renderer drew.
#include <algorithm>
#include <string_view>

#include "console/host/cp437.h"
#include "console/host/render.h"
#include "console/host/render_detail.h"
#include "console/host/terminal_modes.h"
#include "console/fast_paths.h"

namespace kestrova::console::host {

using render_detail::CursorPosition;
using render_detail::kDecscusr;
using render_detail::kLinuxCursor;

namespace {

// What the drawing changes as it goes: the colours and the scroll region.
constexpr std::string_view kResetPenAndRegion = "\x1b[m\x1b[r";
// From the shell's line down, the terminal's own colours.
constexpr std::string_view kEraseBelow = "\x1b[J";
// ESC [ row H CR LF, the row at most 65535.
constexpr std::size_t kLongestRestoreMove = 2 + 5 + 1 + 2;
static_assert(kResetPenAndRegion.size() + kLongestRestoreMove + kEraseBelow.size() +
                      std::max(kDecscusr.standard.size(), kLinuxCursor.standard.size()) + UndoLength() <=
                  Renderer::kRestoreCapacity,
              "the longest restore fits the room the host keeps for it");

}  // namespace

[[gnu::hot]] bool Renderer::HoldsText(int row) const noexcept {
  const auto index = static_cast<std::size_t>(row - 1);
  if (!shown_.rowKnown[index]) return true;  // it may: leave it be
  if (kFastPaths && rows_.drawn[index]) return rows_.text[index];  // worked out when it was drawn
  return RowShowsText(index);
}

// The row after the last one that holds text (blanks, in any colour, are
// not text); where the console's cursor stands when none does; below the
// notice when that is shown.
[[gnu::hot]] int Renderer::ShellRow() const noexcept {
  if (shown_.what == Shows::kNotice) return shown_.lowestUsedRow + 1;
  for (int row = visibleRows(); row >= 1; --row) {
    if (HoldsText(row)) return row + 1;
  }
  return shown_.lowestUsedRow;
}

[[gnu::hot]] Renderer::RestorePlace Renderer::restorePlace() const noexcept {
  if (!shown_.anything) return {};
  return {true, ShellRow(), size_.rows};
}

std::string Renderer::RestoreSequence() const {
  if (!shown_.anything) return {};
  std::string out(kResetPenAndRegion);
  const int next = ShellRow();
  if (next > size_.rows) {
    out += CursorPosition(size_.rows, 1);
    out += "\r\n";  // below the last row: scroll one up
  } else {
    out += CursorPosition(next, 1);
  }
  out += kEraseBelow;
  out += (traits_.cursor == CursorCodes::kLinuxConsole ? kLinuxCursor : kDecscusr).standard;
  for (auto mode = kTerminalModes.rbegin(); mode != kTerminalModes.rend(); ++mode) out += mode->undo;
  return out;
}

}  // namespace kestrova::console::host
