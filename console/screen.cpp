#include "console/screen.h"

#include <algorithm>
#include <atomic>

#include "console/errors.h"

namespace kestrova::console {
namespace {

// Every number given to a screen operation must lie from 0 to 255 before its
// own range is looked at.
bool InRange(int value, int low, int high) noexcept {
  return value >= 0 && value <= 255 && value >= low && value <= high;
}

constexpr std::array<char, kColumns> MakeFunctionKeyLine() {
  std::array<char, kColumns> line{};
  line.fill(' ');
  for (int key = 1; key <= 10; ++key) {
    const auto field = static_cast<std::size_t>((key - 1) * 8);
    if (key < 10) {
      line[field] = static_cast<char>('0' + key);
    } else {
      line[field] = '1';
      line[field + 1] = '0';
    }
  }
  return line;
}
constexpr auto kFunctionKeyLine = MakeFunctionKeyLine();

// Shared by every Screen, so that a version never names two different rows,
// not even in two screens (or a screen and its copy) that went apart. Zero
// is never handed out.
std::atomic<std::uint64_t> versionsTaken{1};
constexpr std::uint64_t kVersionBlock = std::uint64_t{1} << 16;

}  // namespace

void RowVersions::TakeBlock() noexcept {
  next_ = versionsTaken.fetch_add(kVersionBlock, std::memory_order_relaxed);
  end_ = next_ + kVersionBlock;
}

void Screen::RenewRows(int first, int last) noexcept {
  for (int row = first; row <= last; ++row) RenewRow(row);
}

namespace {

}  // namespace

std::string Screen::RowText(int row) const {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    text[static_cast<std::size_t>(column - 1)] = static_cast<char>(At(row, column).ch);
  }
  return text;
}

void Screen::FillRow(int row, std::uint8_t attr) noexcept {
  const auto first = grid_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1));
  std::fill(first, first + kColumns, Cell{' ', attr});
  RenewRow(row);
}

void Screen::DrawFunctionKeyLine() noexcept {
  for (int column = 1; column <= kColumns; ++column) {
    grid_[Index(kRows, column)] =
        Cell{static_cast<std::uint8_t>(kFunctionKeyLine[static_cast<std::size_t>(column - 1)]), attribute_};
  }
  RenewRow(kRows);
}

void Screen::ScrollUp(int bottomRow, std::uint8_t fillAttr) noexcept {
  const auto first = grid_.begin();
  const auto last = first + static_cast<std::ptrdiff_t>(Index(bottomRow, 1) + kColumns);
  std::copy(first + kColumns, last, first);
  RenewRows(1, bottomRow - 1);
  FillRow(bottomRow, fillAttr);
  ++scrollSerial_;
  scrollLog_[static_cast<std::size_t>(scrollSerial_ % kScrollMemory)] = static_cast<std::uint8_t>(bottomRow);
}

void Screen::ClearScreen() noexcept {
  // One blank row made once and copied onto every row.
  std::array<Cell, kColumns> blankRow;
  blankRow.fill(Cell{' ', attribute_});
  for (auto row = grid_.begin(); row != grid_.end(); row += kColumns) std::copy(blankRow.begin(), blankRow.end(), row);
  RenewRows(1, kRows);
  if (functionKeyLine_) DrawFunctionKeyLine();
  HomeCursor();
}

void Screen::RefuseLocate(Where where) { RaiseError(error::kIllegalFunctionCall, where); }

void Screen::SetColor(int foreground, int background, int border, Where where) {
  if (!InRange(foreground, 0, 31) || !InRange(background, 0, 15) || !InRange(border, 0, 15)) {
    RaiseError(error::kIllegalFunctionCall, where);
  }
  foreground_ = foreground;
  background_ = background;
  border_ = border;
  attribute_ = TextAttribute(foreground, background);
}

void Screen::SetTextMode(int mode, Where where) {
  if (!InRange(mode, 0, 0)) RaiseError(error::kIllegalFunctionCall, where);
  if (colourEnabled_) return;
  colourEnabled_ = true;
  foreground_ = 7;
  background_ = 0;
  border_ = 0;
  attribute_ = TextAttribute(7, 0);
  grid_.fill(Cell{' ', attribute_});
  RenewRows(1, kRows);
  if (functionKeyLine_) DrawFunctionKeyLine();
  row_ = 1;
  column_ = 1;
}

bool Screen::NeedsNewRowFor(int length) const noexcept {
  const int room = kColumns - (column_ - 1);
  return length > room && column_ != 1;
}

void Screen::PutChar(std::uint8_t ch) noexcept {
  if (column_ == kPastEnd) NewLine();
  grid_[Index(row_, column_)] = Cell{ch, attribute_};
  RenewRow(row_);
  ++column_;
}

void Screen::WriteText(std::string_view text) noexcept {
  const bool oneRow = column_ != kPastEnd && text.size() <= static_cast<std::size_t>(kColumns - (column_ - 1));
  if (oneRow) {
    // The common case: straight into the cells, the cursor placed once. (A
    // text that stays in its row needs no new row, which is all PutChar adds.)
    Cell* cell = grid_.data() + Index(row_, column_);
    const std::uint8_t attr = attribute_;  // held: the cells' bytes could alias it
    for (const char c : text) *cell++ = Cell{static_cast<std::uint8_t>(c), attr};
    RenewRow(row_);
    column_ += static_cast<int>(text.size());
    return;
  }
  WriteWrapping(text);
}

void Screen::WriteWrapping(std::string_view text) noexcept {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Screen::NewLine() noexcept {
  column_ = 1;
  if (row_ < kScrollBottom) {
    ++row_;
    return;
  }
  row_ = kScrollBottom;
  ScrollUp(kScrollBottom, attribute_);
}

void Screen::SetFunctionKeyLine(bool on) noexcept {
  functionKeyLine_ = on;
  if (on) {
    DrawFunctionKeyLine();
  } else {
    FillRow(kRows, attribute_);
  }
}

void Screen::StepBack() noexcept {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  }
}

void Screen::TeletypeLineFeed() noexcept {
  if (row_ < kRows) {
    ++row_;
  } else {
    ScrollUp(kRows, attribute_);
  }
}

void Screen::Teletype(std::string_view text) noexcept {
  // A teletype has no past-the-end column: the row after column 80 begins at once.
  if (column_ == kPastEnd) {
    column_ = 1;
    TeletypeLineFeed();
  }
  for (char c : text) {
    const auto ch = static_cast<std::uint8_t>(c);
    if (ch == '\r') {
      column_ = 1;
    } else if (ch == '\n') {
      TeletypeLineFeed();
    } else if (ch != 7) {  // the bell is sounded by the console; the cells do not change
      grid_[Index(row_, column_)].ch = ch;  // the cell keeps its colours
      RenewRow(row_);
      if (++column_ > kColumns) {
        column_ = 1;
        TeletypeLineFeed();
      }
    }
  }
}

}  // namespace kestrova::console
