// Drawing the grid: colours, cursor movement, scrolls, erases and cells.
// The too-small notice is in render_notice.cpp, the restore in render_restore.cpp.
#include "console/host/render.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/host/cp437.h"
#include "console/host/pc_palette.h"
#include "console/host/render_detail.h"

namespace kestrova::console::host {

using render_detail::CursorPosition;
using render_detail::CursorShapeCodes;
using render_detail::kDecscusr;
using render_detail::kLinuxCursor;
using render_detail::kPlainAttr;
using render_detail::kPlainBlank;

namespace {

// The display's colour numbers are in the PC order (blue before red); SGR's
// are in the ANSI order.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// A run of changed blank cells this long is cheaper to erase than to write;
// for ECH the run must also pay for the move past it afterwards.
constexpr int kEraseMin = 3;
constexpr int kEchMin = 10;

// A change of this many cells or more is also tried as a clear of the whole
// screen followed by what is not blank, and the shorter is sent.
constexpr int kClearTrialMin = 40;
constexpr std::string_view kClearAllBytes = "\x1b[2J";

constexpr bool IsPlainPair(std::uint8_t attr) noexcept { return (attr & 0x7F) == kPlainAttr; }

// How a cell looks: every blank code shows a space, and a blank shows nothing
// of its foreground or blink, only its background.
constexpr Cell Look(Cell cell) noexcept {
  if (!IsBlankCode(cell.ch)) return cell;
  return Cell{' ', IsPlainPair(cell.attr) ? kPlainAttr : static_cast<std::uint8_t>(cell.attr & 0x70)};
}

void AppendNumber(int number, std::string& out) {
  std::array<char, 12> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.append(digits.data(), end);
}

// CSI with one count, left out when it is 1 (the default of every sequence used).
void AppendCsi(int count, char final, std::string& out) {
  out += "\x1b[";
  if (count != 1) AppendNumber(count, out);
  out += final;
}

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

Renderer::Renderer(TerminalTraits traits, TerminalSize size) noexcept : traits_(traits) { Resize(size); }

int Renderer::visibleRows() const noexcept { return std::min(size_.rows, kRows); }

// The top of the grid, unless the console's cursor row would be below the
// window: then just far enough down to show it.
int Renderer::ViewTopFor(const Screen& screen) const noexcept {
  return std::clamp(screen.row() - visibleRows(), 0, kRows - visibleRows());
}

const Cell& Renderer::Model(const Screen& screen, int row, int column) const noexcept {
  return screen.At(row + top_, column);
}

void Renderer::Resize(TerminalSize size) noexcept {
  // A terminal that does not tell its size is taken to be the standard one.
  size_ = size.rows > 0 && size.columns > 0 ? size : TerminalSize{};
  Invalidate();
}

void Renderer::Invalidate() noexcept {
  shows_ = Shows::kUnknown;
  ForgetCursor();
  regionBottom_ = 0;
  cursorVisible_ = Known::kUnknown;
  cursorShape_ = -1;
}

void Renderer::ForgetCursor() noexcept {
  cursorRow_ = 0;
  cursorColumn_ = 0;
  penKnown_ = false;
}

Cell& Renderer::ShownAt(int row, int column) noexcept {
  return shown_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}
const Cell& Renderer::ShownAt(int row, int column) const noexcept {
  return shown_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

[[gnu::always_inline]] inline bool Renderer::Same(int row, int column, const Screen& screen) const noexcept {
  const auto index = static_cast<std::size_t>(row - 1);
  if (column < changedFirst_[index] || column > changedLast_[index]) return true;
  return rowKnown_[index] && ShownAt(row, column) == Look(Model(screen, row, column));
}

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

[[gnu::hot]] void Renderer::MarkUnchangedRows(const Screen& screen) noexcept {
  constexpr std::size_t kRowBytes = kColumns * sizeof(Cell);
  const auto rows = static_cast<std::size_t>(visibleRows());
  const int top = top_;
  // Every row the same to begin with; a key then changes the marks of one.
  rowSame_.fill(true);
  changedFirst_.fill(kColumns + 1);
  changedLast_.fill(0);
  std::size_t count = 0;
  for (std::size_t index = 0; index < rows; ++index) {
    const int row = static_cast<int>(index) + 1;
    const std::uint64_t version = screen.rowVersion(row + top);
    const bool drawn = rowDrawn_[index] && rowKnown_[index];
    if (drawn && drawnVersion_[index] == version) continue;
    int first = 1;
    int last = kColumns;
    if (drawn) {
      const Cell* const was = &drawnFrom_[index * kColumns];
      const Cell* const model = &screen.At(row + top, 1);
      if (std::memcmp(was, model, kRowBytes) == 0) {
        drawnVersion_[index] = version;
        continue;
      }
      first = FirstDifference(was, model) + 1;
      last = LastDifference(was, model) + 1;
    }
    rowSame_[index] = false;
    changedFirst_[index] = first;
    changedLast_[index] = last;
    changedRows_[count++] = static_cast<std::uint8_t>(index);
  }
  changedRowCount_ = count;
}

[[gnu::hot]] void Renderer::MarkAllRowsChanged() noexcept {
  rowSame_.fill(false);
  changedFirst_.fill(1);
  changedLast_.fill(kColumns);
  changedRowCount_ = static_cast<std::size_t>(visibleRows());
  for (std::size_t index = 0; index < changedRows_.size(); ++index) {
    changedRows_[index] = static_cast<std::uint8_t>(index);
  }
}

[[gnu::hot]] void Renderer::NoteDrawnRows(const Screen& screen) noexcept {
  for (std::size_t changed = 0; changed < changedRowCount_; ++changed) {
    const std::size_t index = changedRows_[changed];
    const int row = static_cast<int>(index) + 1;
    std::copy_n(&Model(screen, row, 1), kColumns, &drawnFrom_[index * kColumns]);
    drawnVersion_[index] = screen.rowVersion(row + top_);
    rowDrawn_[index] = true;
    rowText_[index] = RowShowsText(index);
  }
  // Until the next update works them out, every cell counts as changed.
  MarkAllRowsChanged();
}

[[gnu::hot]] bool Renderer::RowShowsText(std::size_t index) const noexcept {
  const auto first = shown_.begin() + static_cast<std::ptrdiff_t>(index * kColumns);
  return std::any_of(first, first + kColumns, [](Cell cell) { return !IsBlankCode(cell.ch); });
}

// --- Colours -------------------------------------------------------------------

Renderer::Pen Renderer::PenFor(std::uint8_t attr) const noexcept {
  Pen pen;
  pen.blink = (attr & 0x80) != 0;
  if (IsPlainPair(attr)) return pen;
  pen.foreground = attr & 0x0F;
  pen.background = (attr >> 4) & 0x07;
  pen.bold = traits_.colours == ColourKind::kEight && pen.foreground >= 8;
  return pen;
}

namespace {

// The SGR parameters that select a colour of the display (-1: the
// terminal's default) as the foreground, or with `background` as the background.
void AppendColour(int colour, bool background, ColourKind kind, std::string& params) {
  const int base = background ? 40 : 30;
  if (colour < 0) {
    AppendNumber(base + 9, params);
    return;
  }
  const auto index = static_cast<std::size_t>(colour);
  switch (kind) {
    case ColourKind::kDirect: {
      const Rgb rgb = kPcPalette[index];
      AppendNumber(base + 8, params);
      params += ";2;";
      AppendNumber(rgb.red, params);
      params += ';';
      AppendNumber(rgb.green, params);
      params += ';';
      AppendNumber(rgb.blue, params);
      return;
    }
    case ColourKind::kNearest256:
      AppendNumber(base + 8, params);
      params += ";5;";
      AppendNumber(kPcPalette256[index], params);
      return;
    case ColourKind::kEight:
      AppendNumber(base + kAnsiColour[index % 8], params);
      return;
    case ColourKind::kSixteen:
      AppendNumber((colour < 8 ? base : base + 60) + kAnsiColour[index % 8], params);
      return;
  }
}

// Eight colours show 6 and 14 alike as foregrounds, told apart by bold.
constexpr bool SameForeground(int a, int b, ColourKind kind) noexcept {
  if (kind != ColourKind::kEight || a < 0 || b < 0) return a == b;
  return a % 8 == b % 8;
}

}  // namespace

std::string Renderer::SgrTo(const Pen& to) const {
  const ColourKind kind = traits_.colours;
  // The parameters that take the pen `from` to `to`.
  auto changes = [kind, &to](const Pen& from) {
    std::string params;
    auto add = [&params](int code) {
      if (!params.empty()) params += ';';
      AppendNumber(code, params);
    };
    auto colour = [&params, kind](int number, bool background) {
      if (!params.empty()) params += ';';
      AppendColour(number, background, kind, params);
    };
    if (from.bold != to.bold) add(to.bold ? 1 : 22);
    if (!SameForeground(from.foreground, to.foreground, kind)) colour(to.foreground, false);
    if (from.background != to.background) colour(to.background, true);
    if (from.blink != to.blink) add(to.blink ? 5 : 25);
    return params;
  };
  // From a reset, which also serves when the pen is not known, or from the pen.
  const std::string fromReset = changes(Pen{});
  std::string best = fromReset.empty() ? "\x1b[m" : "\x1b[0;" + fromReset + "m";
  if (penKnown_) {
    const std::string params = changes(pen_);
    if (params.size() + 3 < best.size()) best = "\x1b[" + params + "m";
  }
  return best;
}

[[gnu::hot]] void Renderer::AppendSgr(const Pen& want, bool blankOnly, std::string& out) {
  if (penKnown_ && (blankOnly ? pen_.background == want.background : pen_ == want)) return;
  Pen after = want;
  std::string bytes = SgrTo(want);
  if (blankOnly) {
    // A blank needs only its background. The characters around it mostly
    // share its colours, though, and taking them all now costs one more
    // parameter, the foreground colour in whatever form the terminal takes
    // it, instead of a sequence of its own later. Bold or blink too is more.
    Pen background = penKnown_ ? pen_ : Pen{};
    background.background = want.background;
    if (background.bold != want.bold || background.blink != want.blink) {
      bytes = SgrTo(background);
      after = background;
    }
  }
  out += bytes;
  pen_ = after;
  penKnown_ = true;
}

// --- Cursor movement -------------------------------------------------------------

// LF, CUU and CUD stop at or scroll with the margins, so they are used only
// within the scroll region.
bool Renderer::RelativeRowsOk(int from, int to) const noexcept {
  return from == to || (regionBottom_ != 0 && from <= regionBottom_ && to <= regionBottom_);
}

// Bytes to write the cells from..to-1 of a row again as they are, or -1 when
// they do not all show in the current pen.
int Renderer::RewriteCost(int row, int from, int to) const noexcept {
  if (!penKnown_ || !rowKnown_[static_cast<std::size_t>(row - 1)]) return -1;
  int cost = 0;
  for (int column = from; column < to; ++column) {
    const Cell look = ShownAt(row, column);
    const Pen pen = PenFor(look.attr);
    const bool fits = IsBlankCode(look.ch) ? pen.background == pen_.background : pen == pen_;
    if (!fits) return -1;
    cost += Cp437Glyph(look.ch, traits_.utf8).length;
  }
  return cost;
}

void Renderer::AppendRewrite(int row, int from, int to, std::string& out) const {
  for (int column = from; column < to; ++column) out += Cp437Glyph(ShownAt(row, column).ch, traits_.utf8).view();
}

[[gnu::hot]] void Renderer::MoveTo(int row, int column, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  std::string best = CursorPosition(row, column);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  bool rewrite = false;
  if (cursorRow_ != 0 && RelativeRowsOk(cursorRow_, row)) {
    std::string vertical;
    if (row > cursorRow_) AppendCsi(row - cursorRow_, 'B', vertical);
    if (row < cursorRow_) AppendCsi(cursorRow_ - row, 'A', vertical);
    std::string fromColumnOne = "\r";
    if (column > 1) AppendCsi(column - 1, 'C', fromColumnOne);
    if (cursorColumn_ != 0) consider(vertical + Horizontal(cursorColumn_, column));
    consider(vertical + fromColumnOne);
    if (row > cursorRow_) {
      // CR before the LFs: column 1 whether or not the terminal adds a CR to each LF.
      std::string feeds(static_cast<std::size_t>(row - cursorRow_) + 1, '\n');
      feeds.front() = '\r';
      feeds.append(fromColumnOne, 1);
      consider(std::move(feeds));
    }
    if (row == cursorRow_ && cursorColumn_ != 0 && column > cursorColumn_) {
      const int cost = RewriteCost(row, cursorColumn_, column);
      rewrite = cost >= 0 && cost < static_cast<int>(best.size());
    }
  }
  if (rewrite) {
    AppendRewrite(row, cursorColumn_, column, out);
  } else {
    out += best;
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

// --- Drawing ---------------------------------------------------------------------

void Renderer::SetRegion(int bottom, std::string& out) {
  if (regionBottom_ == bottom) return;
  if (bottom == size_.rows) {
    out += "\x1b[r";
  } else {
    out += "\x1b[1;";
    AppendNumber(bottom, out);
    out += 'r';
  }
  regionBottom_ = bottom;
  cursorRow_ = 1;  // setting the region homes the cursor
  cursorColumn_ = 1;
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
  shown_.fill(Look(cell));
  rowKnown_.fill(true);
  rowDrawn_.fill(false);
  MarkAllRowsChanged();
}

void Renderer::Repaint(const Screen& screen, std::string& out) {
  render_detail::AppendModes(out);
  cursorVisible_ = Known::kNo;
  regionBottom_ = 0;
  SetRegion(std::clamp(kScrollBottom - top_, 1, visibleRows()), out);
  penKnown_ = false;
  ClearAll(ClearingCell(screen), out);
  shows_ = Shows::kGrid;
  drawn_ = true;
}

void Renderer::ScrollUp(int bottom, int count, std::string& out) {
  count = std::min(count, bottom);
  SetRegion(bottom, out);
  // Any column will do: the one the cursor is in when it can go straight down.
  const bool straightDown = cursorRow_ != 0 && cursorColumn_ != 0 && RelativeRowsOk(cursorRow_, bottom);
  MoveTo(bottom, straightDown ? cursorColumn_ : 1, out);
  out.append(static_cast<std::size_t>(count), '\n');
  if (cursorColumn_ != 1) cursorColumn_ = 0;  // a terminal may add a CR to each LF

  const auto shift = static_cast<std::size_t>(count);
  const auto rows = static_cast<std::size_t>(bottom);
  std::copy(shown_.begin() + static_cast<std::ptrdiff_t>(shift * kColumns),
            shown_.begin() + static_cast<std::ptrdiff_t>(rows * kColumns), shown_.begin());
  std::copy(rowKnown_.begin() + static_cast<std::ptrdiff_t>(shift), rowKnown_.begin() + static_cast<std::ptrdiff_t>(rows),
            rowKnown_.begin());
  std::copy(drawnFrom_.begin() + static_cast<std::ptrdiff_t>(shift * kColumns),
            drawnFrom_.begin() + static_cast<std::ptrdiff_t>(rows * kColumns), drawnFrom_.begin());
  std::copy(rowDrawn_.begin() + static_cast<std::ptrdiff_t>(shift), rowDrawn_.begin() + static_cast<std::ptrdiff_t>(rows),
            rowDrawn_.begin());
  std::copy(drawnVersion_.begin() + static_cast<std::ptrdiff_t>(shift),
            drawnVersion_.begin() + static_cast<std::ptrdiff_t>(rows), drawnVersion_.begin());
  std::copy(tailStart_.begin() + static_cast<std::ptrdiff_t>(shift),
            tailStart_.begin() + static_cast<std::ptrdiff_t>(rows), tailStart_.begin());
  std::copy(tailLook_.begin() + static_cast<std::ptrdiff_t>(shift), tailLook_.begin() + static_cast<std::ptrdiff_t>(rows),
            tailLook_.begin());
  std::copy(rowText_.begin() + static_cast<std::ptrdiff_t>(shift), rowText_.begin() + static_cast<std::ptrdiff_t>(rows),
            rowText_.begin());
  // The rows scrolled in are blank in the pen's background on some terminals
  // and in the default background on others: known only when those agree.
  const bool plain = penKnown_ && pen_.background < 0;
  for (std::size_t row = rows - shift; row < rows; ++row) {
    rowKnown_[row] = plain;
    rowDrawn_[row] = false;
    std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(row * kColumns), kColumns, kPlainBlank);
  }
}

[[gnu::hot]] void Renderer::ReplayScrolls(const Screen& screen, std::string& out) {
  const std::uint64_t latest = screen.scrollSerial();
  if (latest == appliedScroll_) return;
  if (latest - appliedScroll_ > Screen::kScrollMemory) {
    shows_ = Shows::kUnknown;  // repainted instead
    return;
  }
  for (std::uint64_t serial = appliedScroll_ + 1; serial <= latest;) {
    const int bottom = screen.scrollBottom(serial);
    int count = 0;
    for (; serial <= latest && screen.scrollBottom(serial) == bottom; ++serial) ++count;
    // In the window, the scroll moves the rows from its top to the bottom row.
    if (bottom - top_ >= 1) ScrollUp(std::min(bottom - top_, visibleRows()), count, out);
  }
}

[[gnu::hot]] void Renderer::Put(int row, int column, Cell cell, std::string& out) {
  MoveTo(row, column, out);
  AppendSgr(PenFor(cell.attr), IsBlankCode(cell.ch), out);
  const Cell look = Look(cell);
  out += Cp437Glyph(look.ch, traits_.utf8).view();
  ShownAt(row, column) = look;
  // Autowrap is off: writing the last column leaves the cursor there.
  cursorColumn_ = std::min(column + 1, size_.columns);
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
  const auto first = shown_.begin() + static_cast<std::ptrdiff_t>((row - 1) * kColumns + (column - 1));
  auto last = shown_.begin() + static_cast<std::ptrdiff_t>(row * kColumns);
  if (final == 'J') last = shown_.begin() + static_cast<std::ptrdiff_t>(visibleRows() * kColumns);
  if (final == 'X') last = first + count;
  std::fill(first, last, Look(cell));
}

namespace {

// Blanks of this look can be erased: in the default colours on any terminal,
// in any background on one that erases in colour.
constexpr bool Erasable(Cell look, bool colourErase) noexcept {
  return IsBlankCode(look.ch) && (colourErase || look == kPlainBlank);
}

}  // namespace

// Where each changed row of the window ends in a run of one blank that can
// be erased (kPastEnd for none), and that blank's look. In a changed row the
// cells past column `changedLast_` are as they were, and so is the run among
// them; the other rows keep what was worked out before.
void Renderer::UpdateTails(const Screen& screen) noexcept {
  for (std::size_t changed = 0; changed < changedRowCount_; ++changed) {
    const std::size_t index = changedRows_[changed];
    const int row = static_cast<int>(index) + 1 + top_;
    const Cell last = Look(screen.At(row, kColumns));
    int start = kPastEnd;
    if (Erasable(last, traits_.colourErase)) {
      start = changedLast_[index] < kColumns ? std::max(tailStart_[index], changedLast_[index] + 1) : kColumns;
      while (start > 1 && Look(screen.At(row, start - 1)) == last) --start;
    }
    tailStart_[index] = start;
    tailLook_[index] = last;
  }
}

// Every row of the window below `row` shows throughout the blank that `row` ends in.
bool Renderer::BlankBelow(int row) const noexcept {
  const auto index = static_cast<std::size_t>(row - 1);
  for (auto below = index + 1; below < static_cast<std::size_t>(visibleRows()); ++below) {
    if (tailStart_[below] != 1 || tailLook_[below] != tailLook_[index]) return false;
  }
  return true;
}

// Cells from (row, column) to the end of row `lastRow` that are not shown as they should be.
[[gnu::hot]] int Renderer::ChangedCells(const Screen& screen, int row, int column, int lastRow) const noexcept {
  int changed = 0;
  for (int r = row; r <= lastRow; ++r) {
    const auto index = static_cast<std::size_t>(r - 1);
    const int last = changedLast_[index];
    for (int c = std::max(r == row ? column : 1, changedFirst_[index]); c <= last; ++c) {
      changed += Same(r, c, screen) ? 0 : 1;
    }
  }
  return changed;
}

// Cells of the window not shown as they should be: those of the changed rows.
[[gnu::hot]] int Renderer::ChangedCellsInWindow(const Screen& screen) const noexcept {
  int cells = 0;
  for (std::size_t changed = 0; changed < changedRowCount_; ++changed) {
    const int row = changedRows_[changed] + 1;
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
  for (std::size_t changed = 0; changed < changedRowCount_; ++changed) {
    const std::size_t index = changedRows_[changed];
    const int row = static_cast<int>(index) + 1;
    const int last = changedLast_[index];
    // Worked out the first time the row's changes reach its blank tail.
    std::optional<bool> blankBelow;
    for (int column = changedFirst_[index]; column <= last; ++column) {
      if (Same(row, column, screen)) continue;
      const Cell cell = Model(screen, row, column);
      const bool inTail = column >= tailStart_[index];
      if (eraseBelow && inTail) {
        if (!blankBelow) blankBelow = BlankBelow(row);
        if (*blankBelow) {
          if (ChangedCells(screen, row, column, rows) >= kEraseMin) {
            Erase(row, column, 'J', 0, cell, out);
            std::fill(rowKnown_.begin(), rowKnown_.begin() + rows, true);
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
    rowKnown_[static_cast<std::size_t>(row - 1)] = true;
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
  if (justCleared || ChangedCellsInWindow(screen) < kClearTrialMin) {
    DrawCells(screen, out);
    return;
  }
  Renderer cleared = *this;
  std::string direct;
  DrawCells(screen, direct);
  // After a clear every cell that shows a character is written again, a
  // byte or more apiece: when that alone is no shorter, the clear is not tried.
  if (direct.size() <= kClearAllBytes.size() + CharacterCells(screen)) {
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

void Renderer::AppendCursorShape(CursorShape shape, std::string& out) const {
  const CursorShapeCodes& codes = traits_.cursor == CursorCodes::kLinuxConsole ? kLinuxCursor : kDecscusr;
  out += shape == CursorShape::kNormal ? codes.normal : codes.insert;
}

[[gnu::hot]] void Renderer::PlaceCursor(const Screen& screen, std::string& out) {
  const int row = screen.row() - top_;
  if (!screen.cursorVisible() || row < 1 || row > visibleRows()) {
    if (cursorVisible_ != Known::kNo) out += "\x1b[?25l";
    cursorVisible_ = Known::kNo;
    return;
  }
  // Past the end of the row the cursor stands in column 80.
  MoveTo(row, std::min(screen.column(), kColumns), out);
  const int shape = static_cast<int>(screen.cursorShape());
  if (cursorShape_ != shape) {
    AppendCursorShape(screen.cursorShape(), out);
    cursorShape_ = shape;
  }
  if (cursorVisible_ != Known::kYes) out += "\x1b[?25h";
  cursorVisible_ = Known::kYes;
}

[[gnu::hot]] void Renderer::Update(const Screen& screen, std::string& out, bool leaveCursorIfNothingDrawn) {
  const std::size_t before = out.size();
  if (tooSmall()) {
    if (shows_ != Shows::kNotice) DrawNotice(out);
    return;
  }
  const int top = ViewTopFor(screen);
  if (shows_ == Shows::kGrid) ReplayScrolls(screen, out);
  // Moving the window down the grid is a scroll of the whole window; back
  // up, a repaint.
  if (shows_ == Shows::kGrid && top > top_) {
    ScrollUp(visibleRows(), top - top_, out);
    top_ = top;
  }
  const bool repaint = shows_ != Shows::kGrid || top != top_;
  if (repaint) {
    top_ = top;
    Repaint(screen, out);
  }
  appliedScroll_ = screen.scrollSerial();
  DrawChanges(screen, out, repaint);
  if (!leaveCursorIfNothingDrawn || out.size() != before) PlaceCursor(screen, out);
  lowestUsedRow_ = std::min(screen.row() - top_, visibleRows());
}

}  // namespace kestrova::console::host
