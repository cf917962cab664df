// The bytes that hand the terminal back after whatever the renderer drew.
#include <algorithm>
#include <string_view>

#include "console/host/render.h"
#include "console/host/render_detail.h"

namespace kestrova::console::host {

using render_detail::CursorPosition;
using render_detail::kDecscusr;
using render_detail::kLinuxCursor;
using render_detail::kPlainBlank;

namespace {

// The restore, in pieces: what comes before the cursor position and after it.
constexpr std::string_view kRestoreModes = "\x1b[m\x1b[r\x1b[?7h\x1b>";
constexpr std::string_view kRestoreCursorOn = "\x1b[?25h";
// ESC [ row H CR LF, the row at most 65535.
constexpr std::size_t kLongestRestoreMove = 2 + 5 + 1 + 2;
static_assert(kRestoreModes.size() + kLongestRestoreMove +
                      std::max(kDecscusr.standard.size(), kLinuxCursor.standard.size()) + kRestoreCursorOn.size() <=
                  Renderer::kRestoreCapacity,
              "the longest restore fits the room the host keeps for it");

}  // namespace

bool Renderer::ShowsNothing() const noexcept {
  if (shows_ != Shows::kGrid) return false;
  for (int row = 1; row <= visibleRows(); ++row) {
    if (!ShowsPlainRow(row)) return false;
  }
  return true;
}

std::string Renderer::RestoreSequence() const {
  if (!drawn_) return {};
  // A blank window: the next line goes where the console's cursor stands.
  // Otherwise below what was drawn, and below that cursor.
  int next = lowestUsedRow_;
  if (!ShowsNothing()) {
    int lowest = lowestUsedRow_;
    for (int row = shows_ == Shows::kNotice ? lowest : visibleRows(); row > lowest; --row) {
      if (!ShowsPlainRow(row)) {
        lowest = row;
        break;
      }
    }
    next = lowest + 1;
  }
  std::string out(kRestoreModes);
  if (next > size_.rows) {
    out += CursorPosition(size_.rows, 1);
    out += "\r\n";  // below the last row: scroll one up
  } else {
    out += CursorPosition(next, 1);
  }
  out += (traits_.linuxCursor ? kLinuxCursor : kDecscusr).standard;
  out += kRestoreCursorOn;
  return out;
}

}  // namespace kestrova::console::host
