// The cursor: the shortest way to move it, the scroll region that bounds the
// relative moves, and its place, shape and visibility after an update.
#include <algorithm>
#include <string>

#include "console/host/cp437.h"
#include "console/host/render.h"
#include "console/host/render_detail.h"

namespace kestrova::console::host {

using render_detail::AppendCsi;
using render_detail::AppendNumber;
using render_detail::CursorPosition;
using render_detail::CursorShapeCodes;
using render_detail::kDecscusr;
using render_detail::kLinuxCursor;

namespace {

std::string Horizontal(int from, int to) {
  std::string out;
  if (to > from) {
    AppendCsi(to - from, 'C', out);
  } else if (to < from) {
    AppendCsi(from - to, 'D', out);
    if (from - to < static_cast<int>(out.size())) out.assign(static_cast<std::size_t>(from - to), '\b');
  }
  return out;
}

}  // namespace

std::string render_detail::CursorPosition(int row, int column) {
  std::string out = "\x1b[";
  if (row != 1 || column != 1) AppendNumber(row, out);
  if (column != 1) {
    out += ';';
    AppendNumber(column, out);
  }
  out += 'H';
  return out;
}

// LF, CUU and CUD stop at or scroll with the margins, so they are used only
// within the scroll region.
bool Renderer::RelativeRowsOk(int from, int to) const noexcept {
  return from == to || (modes_.regionBottom != 0 && from <= modes_.regionBottom && to <= modes_.regionBottom);
}

// Bytes to write the cells from..to-1 of a row again as they are, or -1 when
// they do not all show in the current pen.
int Renderer::RewriteCost(int row, int from, int to) const noexcept {
  if (!modes_.penKnown || !shown_.rowKnown[static_cast<std::size_t>(row - 1)]) return -1;
  int cost = 0;
  for (int column = from; column < to; ++column) {
    const Cell look = ShownAt(row, column);
    const Pen pen = PenFor(look.attr);
    const bool fits = IsBlankCode(look.ch) ? pen.background == modes_.pen.background : pen == modes_.pen;
    if (!fits) return -1;
    cost += Cp437Glyph(look.ch, traits_.utf8).length;
  }
  return cost;
}

void Renderer::AppendRewrite(int row, int from, int to, std::string& out) const {
  for (int column = from; column < to; ++column) out += Cp437Glyph(ShownAt(row, column).ch, traits_.utf8).view();
}

[[gnu::hot]] void Renderer::MoveTo(int row, int column, std::string& out) {
  if (shown_.cursorRow == row && shown_.cursorColumn == column) return;
  std::string best = CursorPosition(row, column);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  bool rewrite = false;
  if (shown_.cursorRow != 0 && RelativeRowsOk(shown_.cursorRow, row)) {
    std::string vertical;
    if (row > shown_.cursorRow) AppendCsi(row - shown_.cursorRow, 'B', vertical);
    if (row < shown_.cursorRow) AppendCsi(shown_.cursorRow - row, 'A', vertical);
    std::string fromColumnOne = "\r";
    if (column > 1) AppendCsi(column - 1, 'C', fromColumnOne);
    if (shown_.cursorColumn != 0) consider(vertical + Horizontal(shown_.cursorColumn, column));
    consider(vertical + fromColumnOne);
    if (row > shown_.cursorRow) {
      // CR before the LFs: column 1 whether or not the terminal adds a CR to each LF.
      std::string feeds(static_cast<std::size_t>(row - shown_.cursorRow) + 1, '\n');
      feeds.front() = '\r';
      feeds.append(fromColumnOne, 1);
      consider(std::move(feeds));
    }
    if (row == shown_.cursorRow && shown_.cursorColumn != 0 && column > shown_.cursorColumn) {
      const int cost = RewriteCost(row, shown_.cursorColumn, column);
      rewrite = cost >= 0 && cost < static_cast<int>(best.size());
    }
  }
  if (rewrite) {
    AppendRewrite(row, shown_.cursorColumn, column, out);
  } else {
    out += best;
  }
  shown_.cursorRow = row;
  shown_.cursorColumn = column;
}

void Renderer::SetRegion(int bottom, std::string& out) {
  if (modes_.regionBottom == bottom) return;
  if (bottom == size_.rows) {
    out += "\x1b[r";
  } else {
    out += "\x1b[1;";
    AppendNumber(bottom, out);
    out += 'r';
  }
  modes_.regionBottom = bottom;
  shown_.cursorRow = 1;  // setting the region homes the cursor
  shown_.cursorColumn = 1;
}

void Renderer::AppendCursorShape(CursorShape shape, std::string& out) const {
  const CursorShapeCodes& codes = traits_.cursor == CursorCodes::kLinuxConsole ? kLinuxCursor : kDecscusr;
  out += shape == CursorShape::kNormal ? codes.normal : codes.insert;
}

[[gnu::hot]] void Renderer::PlaceCursor(const Screen& screen, std::string& out) {
  const int row = screen.row() - shown_.top;
  if (!screen.cursorVisible() || row < 1 || row > visibleRows()) {
    if (modes_.cursorVisible != Known::kNo) out += "\x1b[?25l";
    modes_.cursorVisible = Known::kNo;
    return;
  }
  // Past the end of the row the cursor stands in column 80.
  MoveTo(row, std::min(screen.column(), kColumns), out);
  const int shape = static_cast<int>(screen.cursorShape());
  if (modes_.cursorShape != shape) {
    AppendCursorShape(screen.cursorShape(), out);
    modes_.cursorShape = shape;
  }
  if (modes_.cursorVisible != Known::kYes) out += "\x1b[?25h";
  modes_.cursorVisible = Known::kYes;
}

}  // namespace kestrova::console::host
