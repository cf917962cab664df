// What the renderer keeps for each row of the window: which rows an update
// must visit (the per-row caches of what each was drawn from), the blank tail
// of each, and the scrolls that move them all.
#include <algorithm>
#include <cstring>

#include "console/fast_paths.h"
#include "console/host/render.h"
#include "console/host/render_detail.h"

namespace kestrova::console::host {

using render_detail::Erasable;
using render_detail::kPlainBlank;
using render_detail::Look;

namespace {

// Where two rows that differ first and last differ, compared four cells at
// a time: a key changes a cell or two of a row.
constexpr std::size_t kCellsPerWord = sizeof(std::uint64_t) / sizeof(Cell);
static_assert(kColumns % kCellsPerWord == 0);

std::uint64_t Word(const Cell* cells) noexcept {
  std::uint64_t word;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

int FirstDifference(const Cell* a, const Cell* b) noexcept {
  std::size_t column = 0;
  while (Word(a + column) == Word(b + column)) column += kCellsPerWord;
  while (a[column] == b[column]) ++column;
  return static_cast<int>(column);
}

int LastDifference(const Cell* a, const Cell* b) noexcept {
  std::size_t end = kColumns;
  while (Word(a + end - kCellsPerWord) == Word(b + end - kCellsPerWord)) end -= kCellsPerWord;
  while (a[end - 1] == b[end - 1]) --end;
  return static_cast<int>(end - 1);
}

}  // namespace

// A shortcut: the rows drawn from a model row that is still the same are
// passed over, and the others visited only where they differ. Visiting every
// cell gives the same bytes, as Same() then compares each with the terminal.
[[gnu::hot]] void Renderer::MarkUnchangedRows(const Screen& screen) noexcept {
  if (!kFastPaths) {
    MarkAllRowsChanged();
    return;
  }
  constexpr std::size_t kRowBytes = kColumns * sizeof(Cell);
  const auto rows = static_cast<std::size_t>(visibleRows());
  const int top = shown_.top;
  // Every row the same to begin with; a key then changes the marks of one.
  changes_.first.fill(kColumns + 1);
  changes_.last.fill(0);
  std::size_t count = 0;
  for (std::size_t index = 0; index < rows; ++index) {
    const int row = static_cast<int>(index) + 1;
    const std::uint64_t version = screen.rowVersion(row + top);
    const bool drawn = rows_.drawn[index] && shown_.rowKnown[index];
    if (drawn && rows_.drawnVersion[index] == version) continue;
    int first = 1;
    int last = kColumns;
    if (drawn) {
      const Cell* const was = &rows_.drawnFrom[index * kColumns];
      const Cell* const model = &screen.At(row + top, 1);
      if (std::memcmp(was, model, kRowBytes) == 0) {
        rows_.drawnVersion[index] = version;
        continue;
      }
      first = FirstDifference(was, model) + 1;
      last = LastDifference(was, model) + 1;
    }
    changes_.first[index] = first;
    changes_.last[index] = last;
    changes_.rows[count++] = static_cast<std::uint8_t>(index);
  }
  changes_.count = count;
}

[[gnu::hot]] void Renderer::MarkAllRowsChanged() noexcept {
  changes_.first.fill(1);
  changes_.last.fill(kColumns);
  changes_.count = static_cast<std::size_t>(visibleRows());
  for (std::size_t index = 0; index < changes_.rows.size(); ++index) {
    changes_.rows[index] = static_cast<std::uint8_t>(index);
  }
}

[[gnu::hot]] void Renderer::NoteDrawnRows(const Screen& screen) noexcept {
  for (std::size_t changed = 0; changed < changes_.count; ++changed) {
    const std::size_t index = changes_.rows[changed];
    const int row = static_cast<int>(index) + 1;
    std::copy_n(&Model(screen, row, 1), kColumns, &rows_.drawnFrom[index * kColumns]);
    rows_.drawnVersion[index] = screen.rowVersion(row + shown_.top);
    rows_.drawn[index] = true;
    rows_.text[index] = RowShowsText(index);
  }
  // Until the next update works them out, every cell counts as changed.
  MarkAllRowsChanged();
}

[[gnu::hot]] bool Renderer::RowShowsText(std::size_t index) const noexcept {
  const auto first = shown_.cells.begin() + static_cast<std::ptrdiff_t>(index * kColumns);
  return std::any_of(first, first + kColumns, [](Cell cell) { return !IsBlankCode(cell.ch); });
}

// Where each changed row of the window ends in a run of one blank that can
// be erased (kPastEnd for none), and that blank's look. In a changed row the
// cells past column `changes_.last` are as they were, and so is the run among
// them; the other rows keep what was worked out before.
void Renderer::UpdateTails(const Screen& screen) noexcept {
  for (std::size_t changed = 0; changed < changes_.count; ++changed) {
    const std::size_t index = changes_.rows[changed];
    const int row = static_cast<int>(index) + 1 + shown_.top;
    const Cell last = Look(screen.At(row, kColumns));
    int start = kPastEnd;
    if (Erasable(last, traits_.colourErase)) {
      start = changes_.last[index] < kColumns ? std::max(rows_.tailStart[index], changes_.last[index] + 1) : kColumns;
      while (start > 1 && Look(screen.At(row, start - 1)) == last) --start;
    }
    rows_.tailStart[index] = start;
    rows_.tailLook[index] = last;
  }
}

namespace {

// What a scroll of rows 1 to `rows` by `shift` does to a table of `perRow`
// entries a row: each row's entries move up to the row `shift` above.
template <typename Table>
void ShiftRowsUp(Table& table, std::size_t shift, std::size_t rows, std::size_t perRow = 1) {
  const auto at = [&table, perRow](std::size_t row) {
    return table.begin() + static_cast<std::ptrdiff_t>(row * perRow);
  };
  std::copy(at(shift), at(rows), at(0));
}

}  // namespace

void Renderer::ScrollUp(int bottom, int count, std::string& out) {
  count = std::min(count, bottom);
  SetRegion(bottom, out);
  // Any column will do: the one the cursor is in when it can go straight down.
  const bool straightDown =
      shown_.cursorRow != 0 && shown_.cursorColumn != 0 && RelativeRowsOk(shown_.cursorRow, bottom);
  MoveTo(bottom, straightDown ? shown_.cursorColumn : 1, out);
  out.append(static_cast<std::size_t>(count), '\n');
  if (shown_.cursorColumn != 1) shown_.cursorColumn = 0;  // a terminal may add a CR to each LF

  const auto shift = static_cast<std::size_t>(count);
  const auto rows = static_cast<std::size_t>(bottom);
  ShiftRowsUp(shown_.cells, shift, rows, kColumns);
  ShiftRowsUp(shown_.rowKnown, shift, rows);
  ShiftRowsUp(rows_.drawnFrom, shift, rows, kColumns);
  ShiftRowsUp(rows_.drawnVersion, shift, rows);
  ShiftRowsUp(rows_.drawn, shift, rows);
  ShiftRowsUp(rows_.tailStart, shift, rows);
  ShiftRowsUp(rows_.tailLook, shift, rows);
  ShiftRowsUp(rows_.text, shift, rows);
  // The rows scrolled in are blank in the pen's background on some terminals
  // and in the default background on others: known only when those agree.
  const bool plain = modes_.penKnown && modes_.pen.background < 0;
  for (std::size_t row = rows - shift; row < rows; ++row) {
    shown_.rowKnown[row] = plain;
    rows_.drawn[row] = false;
    std::fill_n(shown_.cells.begin() + static_cast<std::ptrdiff_t>(row * kColumns), kColumns, kPlainBlank);
  }
}

[[gnu::hot]] void Renderer::ReplayScrolls(const Screen& screen, std::string& out) {
  const std::uint64_t latest = screen.scrollSerial();
  if (latest == shown_.appliedScroll) return;
  if (latest - shown_.appliedScroll > Screen::kScrollMemory) {
    shown_.what = Shows::kUnknown;  // repainted instead
    return;
  }
  for (std::uint64_t serial = shown_.appliedScroll + 1; serial <= latest;) {
    const int bottom = screen.scrollBottom(serial);
    int count = 0;
    for (; serial <= latest && screen.scrollBottom(serial) == bottom; ++serial) ++count;
    // In the window, the scroll moves the rows from its top to the bottom row.
    if (bottom - shown_.top >= 1) ScrollUp(std::min(bottom - shown_.top, visibleRows()), count, out);
  }
}

}  // namespace kestrova::console::host
