// Drawing the grid: an update, the repaint, and the changed cells written,
// erased or cleared, whichever is shorter. The colours are in
// render_colours.cpp, the cursor in render_cursor.cpp, the rows an update
// visits and the scrolls in render_rows.cpp, the too-small notice in
// render_notice.cpp and the hand-back in render_restore.cpp.
#include "console/host/render.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "console/fast_paths.h"
#include "console/host/cp437.h"
#include "console/host/render_detail.h"

namespace kestrova::console::host {

using render_detail::AppendCsi;
using render_detail::Erasable;
using render_detail::kPlainBlank;
using render_detail::Look;

namespace {

// A run of changed blank cells this long is cheaper to erase than to write;
// for ECH the run must also pay for the move past it afterwards.
constexpr int kEraseMin = 3;
constexpr int kEchMin = 10;

// A change of this many cells or more is also tried as a clear of the whole
// screen followed by what is not blank, and the shorter is sent.
constexpr int kClearTrialMin = 40;
constexpr std::string_view kClearAllBytes = "\x1b[2J";

}  // namespace

Renderer::Renderer(TerminalTraits traits, TerminalSize size) noexcept : traits_(traits) { Resize(size); }

int Renderer::ViewTopFor(const Screen& screen) const noexcept {
  return std::clamp(screen.row() - visibleRows(), 0, kRows - visibleRows());
}

void Renderer::Resize(TerminalSize size) noexcept {
  // A terminal that does not tell its size is taken to be the standard one.
  size_ = size.rows > 0 && size.columns > 0 ? size : TerminalSize{};
  Invalidate();
}

void Renderer::Invalidate() noexcept {
  shown_.what = Shows::kUnknown;
  ForgetCursor();
  modes_.regionBottom = 0;
  modes_.cursorVisible = Known::kUnknown;
  modes_.cursorShape = -1;
}

void Renderer::ForgetCursor() noexcept {
  shown_.cursorRow = 0;
  shown_.cursorColumn = 0;
  modes_.penKnown = false;
}

[[gnu::always_inline]] inline bool Renderer::Same(int row, int column, const Screen& screen) const noexcept {
  const auto index = static_cast<std::size_t>(row - 1);
  if (column < changes_.first[index] || column > changes_.last[index]) return true;
  return shown_.rowKnown[index] && ShownAt(row, column) == Look(Model(screen, row, column));
}

// The blank that most cells of the window are to show, among those the
// terminal can erase in: what a clear of the whole screen should leave. The
// cell itself, so that its foreground can come along with the background.
Cell Renderer::ClearingCell(const Screen& screen) const noexcept {
  if (!traits_.colourErase) return kPlainBlank;
  constexpr std::size_t kDefault = 8;  // counted apart from the eight backgrounds
  std::array<int, 9> counts{};
  std::array<Cell, 9> example{};
  for (int row = 1; row <= visibleRows(); ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell cell = Model(screen, row, column);
      if (!IsBlankCode(cell.ch)) continue;
      const Cell look = Look(cell);
      const std::size_t index = look == kPlainBlank ? kDefault : static_cast<std::size_t>(look.attr >> 4);
      if (counts[index]++ == 0) example[index] = cell;
    }
  }
  const auto most = static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  return counts[most] > 0 ? example[most] : kPlainBlank;
}

// ED 2: the whole screen, whatever the scroll region; the cursor stays.
void Renderer::ClearAll(Cell cell, std::string& out) {
  AppendSgr(PenFor(cell.attr), true, out);
  out += kClearAllBytes;
  shown_.cells.fill(Look(cell));
  shown_.rowKnown.fill(true);
  rows_.drawn.fill(false);
  MarkAllRowsChanged();
}

void Renderer::Repaint(const Screen& screen, std::string& out) {
  render_detail::AppendModes(out);
  modes_.cursorVisible = Known::kNo;
  modes_.regionBottom = 0;
  SetRegion(std::clamp(kScrollBottom - shown_.top, 1, visibleRows()), out);
  modes_.penKnown = false;
  ClearAll(ClearingCell(screen), out);
  shown_.what = Shows::kGrid;
  shown_.anything = true;
}

[[gnu::hot]] void Renderer::Put(int row, int column, Cell cell, std::string& out) {
  MoveTo(row, column, out);
  AppendSgr(PenFor(cell.attr), IsBlankCode(cell.ch), out);
  const Cell look = Look(cell);
  out += Cp437Glyph(look.ch, traits_.utf8).view();
  ShownAt(row, column) = look;
  // Autowrap is off: writing the last column leaves the cursor there.
  shown_.cursorColumn = std::min(column + 1, size_.columns);
}

// ED ('J', to the end of the screen), EL ('K', to the end of the row) or ECH
// ('X', `count` cells), leaving blanks like `cell`. Erased cells take the
// pen's background on some terminals and the default one on others, so
// erasing in another background than the default is only done where the
// terminal is known to erase in colour.
void Renderer::Erase(int row, int column, char final, int count, Cell cell, std::string& out) {
  MoveTo(row, column, out);
  AppendSgr(PenFor(cell.attr), true, out);
  AppendCsi(final == 'X' ? count : 1, final, out);
  const auto first = shown_.cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * kColumns + (column - 1));
  auto last = shown_.cells.begin() + static_cast<std::ptrdiff_t>(row * kColumns);
  if (final == 'J') last = shown_.cells.begin() + static_cast<std::ptrdiff_t>(visibleRows() * kColumns);
  if (final == 'X') last = first + count;
  std::fill(first, last, Look(cell));
}
// Every row of the window below `row` shows throughout the blank that `row` ends in.
bool Renderer::BlankBelow(int row) const noexcept {
  const auto index = static_cast<std::size_t>(row - 1);
  for (auto below = index + 1; below < static_cast<std::size_t>(visibleRows()); ++below) {
    if (rows_.tailStart[below] != 1 || rows_.tailLook[below] != rows_.tailLook[index]) return false;
  }
  return true;
}

// Cells from (row, column) to the end of row `lastRow` that are not shown as they should be.
[[gnu::hot]] int Renderer::ChangedCells(const Screen& screen, int row, int column, int lastRow) const noexcept {
  int changed = 0;
  for (int r = row; r <= lastRow; ++r) {
    const auto index = static_cast<std::size_t>(r - 1);
    const int last = changes_.last[index];
    for (int c = std::max(r == row ? column : 1, changes_.first[index]); c <= last; ++c) {
      changed += Same(r, c, screen) ? 0 : 1;
    }
  }
  return changed;
}

// Cells of the window not shown as they should be: those of the changed rows.
[[gnu::hot]] int Renderer::ChangedCellsInWindow(const Screen& screen) const noexcept {
  int cells = 0;
  for (std::size_t changed = 0; changed < changes_.count; ++changed) {
    const int row = changes_.rows[changed] + 1;
    cells += ChangedCells(screen, row, 1, row);
  }
  return cells;
}

// Changed cells from (row, column) on that are all to show the same blank,
// one the terminal can erase in.
[[gnu::hot]] int Renderer::BlankRun(const Screen& screen, int row, int column) const noexcept {
  const Cell look = Look(Model(screen, row, column));
  if (!Erasable(look, traits_.colourErase)) return 0;
  int run = 0;
  while (column + run <= kColumns && Look(Model(screen, row, column + run)) == look &&
         !Same(row, column + run, screen)) {
    ++run;
  }
  return run;
}

[[gnu::hot]] void Renderer::DrawCells(const Screen& screen, std::string& out) {
  const int rows = visibleRows();
  UpdateTails(screen);
  bool eraseBelow = true;  // until it turns out not to pay
  for (std::size_t changed = 0; changed < changes_.count; ++changed) {
    const std::size_t index = changes_.rows[changed];
    const int row = static_cast<int>(index) + 1;
    const int last = changes_.last[index];
    // Worked out the first time the row's changes reach its blank tail.
    std::optional<bool> blankBelow;
    for (int column = changes_.first[index]; column <= last; ++column) {
      if (Same(row, column, screen)) continue;
      const Cell cell = Model(screen, row, column);
      const bool inTail = column >= rows_.tailStart[index];
      if (eraseBelow && inTail) {
        if (!blankBelow) blankBelow = BlankBelow(row);
        if (*blankBelow) {
          if (ChangedCells(screen, row, column, rows) >= kEraseMin) {
            Erase(row, column, 'J', 0, cell, out);
            std::fill(shown_.rowKnown.begin(), shown_.rowKnown.begin() + rows, true);
            return;
          }
          eraseBelow = false;
        }
      }
      if (inTail && ChangedCells(screen, row, column, row) >= kEraseMin) {
        Erase(row, column, 'K', 0, cell, out);
        break;
      }
      const int run = BlankRun(screen, row, column);
      if (run >= kEchMin) {
        Erase(row, column, 'X', run, cell, out);
        column += run - 1;
        continue;
      }
      Put(row, column, cell, out);
    }
    shown_.rowKnown[static_cast<std::size_t>(row - 1)] = true;
  }
}

// A large change is drawn both as it is and after a clear of the whole
// screen; the shorter of the two is sent. Right after a clear (`justCleared`)
// another would only add its own bytes, and is not tried.
[[gnu::hot]] void Renderer::DrawChanges(const Screen& screen, std::string& out, bool justCleared) {
  MarkUnchangedRows(screen);
  DrawChangedCells(screen, out, justCleared);
  NoteDrawnRows(screen);
}

[[gnu::hot]] void Renderer::DrawChangedCells(const Screen& screen, std::string& out, bool justCleared) {
  if ((kFastPaths && justCleared) || ChangedCellsInWindow(screen) < kClearTrialMin) {
    DrawCells(screen, out);
    return;
  }
  Renderer cleared = *this;
  std::string direct;
  DrawCells(screen, direct);
  // After a clear every cell that shows a character is written again, a
  // byte or more apiece: when that alone is no shorter, the clear is not tried.
  if (kFastPaths && direct.size() <= kClearAllBytes.size() + CharacterCells(screen)) {
    out += direct;
    return;
  }
  std::string viaClear;
  cleared.ClearAll(cleared.ClearingCell(screen), viaClear);
  cleared.DrawCells(screen, viaClear);
  if (viaClear.size() < direct.size()) {
    *this = std::move(cleared);
    out += viaClear;
  } else {
    out += direct;
  }
}

// Cells of the window that show a character rather than a blank.
std::size_t Renderer::CharacterCells(const Screen& screen) const noexcept {
  std::size_t cells = 0;
  for (int row = 1; row <= visibleRows(); ++row) {
    const Cell* const model = &Model(screen, row, 1);
    for (std::size_t column = 0; column < kColumns; ++column) cells += IsBlankCode(model[column].ch) ? 0U : 1U;
  }
  return cells;
}

[[gnu::hot]] void Renderer::Update(const Screen& screen, std::string& out, bool leaveCursorIfNothingDrawn) {
  const std::size_t before = out.size();
  if (tooSmall()) {
    if (shown_.what != Shows::kNotice) DrawNotice(out);
    return;
  }
  const int top = ViewTopFor(screen);
  if (shown_.what == Shows::kGrid) ReplayScrolls(screen, out);
  // Moving the window down the grid is a scroll of the whole window; back
  // up, a repaint.
  if (shown_.what == Shows::kGrid && top > shown_.top) {
    ScrollUp(visibleRows(), top - shown_.top, out);
    shown_.top = top;
  }
  const bool repaint = shown_.what != Shows::kGrid || top != shown_.top;
  if (repaint) {
    shown_.top = top;
    Repaint(screen, out);
  }
  shown_.appliedScroll = screen.scrollSerial();
  DrawChanges(screen, out, repaint);
  if (!leaveCursorIfNothingDrawn || out.size() != before) PlaceCursor(screen, out);
  shown_.lowestUsedRow = std::min(screen.row() - shown_.top, visibleRows());
}

}  // namespace kestrova::console::host

