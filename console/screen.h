// The 80x25 text screen as the program sees it: cells of code page 437
// characters with 8-bit attributes, the current colours, the cursor (whose
// column may be 81, past the end of the row) and the function-key line.
//
// Positions count from 1: rows 1 to 25, columns 1 to 80 (81 for the cursor).
// Rows 1 to 24 form the scroll area; row 25 never scrolls with it.
#pragma once

#include <array>
#include <cstdint>
#include "console/std_bridge.h"
#include <string>
#include <string_view>

namespace kestrova::console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kScrollBottom = 24;    // last row of the scroll area
inline constexpr int kPastEnd = kColumns + 1;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend constexpr bool operator==(Cell, Cell) noexcept = default;
};

enum class CursorShape : std::uint8_t {
  kNormal,  // overwrite mode: a line along the bottom of the cell
  kInsert,  // insert mode: the lower half of the cell
};

// The attribute byte for foreground 0-31 and background 0-15.
constexpr std::uint8_t TextAttribute(int foreground, int background) noexcept {
  int attr = (background % 8) * 16 + (foreground % 16);
  if (foreground >= 16) attr += 128;
  return static_cast<std::uint8_t>(attr);
}

// Hands out row versions from a block of one count shared by every Screen,
// taking a new block when one runs out: a version is never given twice, yet
// a renewal costs no atomic operation. A copy starts with no block, so a
// screen and its copy never hand out the same version.
class RowVersions {
 public:
  RowVersions() noexcept = default;
  RowVersions(const RowVersions&) noexcept {}
  RowVersions& operator=(const RowVersions&) noexcept {
    next_ = end_ = 0;
    return *this;
  }
  std::uint64_t Next() noexcept {
    if (next_ == end_) TakeBlock();
    return next_++;
  }

 private:
  void TakeBlock() noexcept;
  std::uint64_t next_ = 0;
  std::uint64_t end_ = 0;
};

class Screen {
 public:
  using Where = std::source_location;
  using Grid = std::array<Cell, kRows * kColumns>;

  Screen() noexcept { RenewRows(1, kRows); }

  // --- What is shown -------------------------------------------------------
  const Cell& At(int row, int column) const noexcept { return grid_[Index(row, column)]; }
  const Grid& grid() const noexcept { return grid_; }
  std::string RowText(int row) const;  // the 80 character codes of a row

  // A row's version, given afresh whenever a cell of the row may have
  // changed, from one count shared by every Screen: two rows of the same
  // version hold the same cells. A display that remembers the version it
  // drew a row from sees without a look at the cells that it still shows it.
  std::uint64_t rowVersion(int row) const noexcept { return rowVersion_[static_cast<std::size_t>(row - 1)]; }

  int row() const noexcept { return row_; }
  int column() const noexcept { return column_; }
  bool cursorVisible() const noexcept { return cursorVisible_; }
  CursorShape cursorShape() const noexcept { return cursorShape_; }

  int foreground() const noexcept { return foreground_; }
  int background() const noexcept { return background_; }
  int border() const noexcept { return border_; }
  std::uint8_t attribute() const noexcept { return attribute_; }
  bool colourEnabled() const noexcept { return colourEnabled_; }
  bool functionKeyLine() const noexcept { return functionKeyLine_; }

  // Every scroll is numbered; a display remembers the last number it applied
  // and replays the newer ones with the terminal's own scrolling. The bottom
  // row of scroll `serial` is 24 for the scroll area, 25 when terminal text
  // scrolled the whole screen. Only the last kScrollMemory are remembered; a
  // display further behind repaints.
  static constexpr std::uint64_t kScrollMemory = 32;
  std::uint64_t scrollSerial() const noexcept { return scrollSerial_; }
  std::uint8_t scrollBottom(std::uint64_t serial) const noexcept {
    return scrollLog_[static_cast<std::size_t>(serial % kScrollMemory)];
  }

  // --- Screen operations ---------------------------------------------------
  // Checked arguments raise "Illegal function call" before anything changes.
  void ClearScreen() noexcept;
  // What ClearScreen does to the cursor alone: row 1, column 1, hidden. For
  // a screen nobody is shown, whose cells need not be blanked.
  void HomeCursor() noexcept {
    row_ = 1;
    column_ = 1;
    cursorVisible_ = false;
  }
  // Checked here, inline: the worksheet places the cursor before nearly
  // everything it writes. (Every row and column allowed is within 0 to 255.)
  void Locate(int row, int column, Where where = Where::current()) {
    const int lastRow = functionKeyLine_ ? kScrollBottom : kRows;
    if (row < 1 || row > lastRow || column < 1 || column > kColumns) RefuseLocate(where);
    row_ = row;
    column_ = column;
    cursorVisible_ = false;
  }
  void SetColor(int foreground, int background, int border, Where where = Where::current());
  void SetTextMode(int mode, Where where = Where::current());
  // True when a text of `length` would be moved to a new row by the fit rule.
  bool NeedsNewRowFor(int length) const noexcept;
  void WriteText(std::string_view text) noexcept;
  void NewLine() noexcept;

  // Turns the function-key line on (drawn on row 25) or off (row 25 blanked);
  // the cursor stays where it is.
  void SetFunctionKeyLine(bool on) noexcept;

  // --- Primitives for line entry --------------------------------------------
  // One character of WriteText: a new row first when the cursor is past the end.
  void PutChar(std::uint8_t ch) noexcept;
  // One column left; from column 1 to column 80 of the row above.
  void StepBack() noexcept;
  void ShowCursor(CursorShape shape) noexcept {
    cursorVisible_ = true;
    cursorShape_ = shape;
  }
  void HideCursor() noexcept { cursorVisible_ = false; }

  // --- Terminal text --------------------------------------------------------
  // Teletype output at the cursor, as for the fatal report: characters keep
  // the colours of their cells, CR returns, LF goes down, and a LF on row 25
  // scrolls the whole screen, row 25 included.
  void Teletype(std::string_view text) noexcept;

  // For a display that did not start in colour text mode.
  void SetColourEnabled(bool enabled) noexcept { colourEnabled_ = enabled; }

 private:
  static constexpr std::size_t Index(int row, int column) noexcept {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  // WriteText for a text that may not stay in its row: apart, so that the
  // common case stays small.
  [[gnu::noinline]] void WriteWrapping(std::string_view text) noexcept;
  [[noreturn]] static void RefuseLocate(Where where);
  // Every change to the cells of a row renews its version.
  void RenewRow(int row) noexcept { rowVersion_[static_cast<std::size_t>(row - 1)] = versions_.Next(); }
  void RenewRows(int first, int last) noexcept;
  void ScrollUp(int bottomRow, std::uint8_t fillAttr) noexcept;
  void FillRow(int row, std::uint8_t attr) noexcept;
  void DrawFunctionKeyLine() noexcept;
  void TeletypeLineFeed() noexcept;

  Grid grid_{};
  std::array<std::uint64_t, kRows> rowVersion_{};
  RowVersions versions_;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = false;
  CursorShape cursorShape_ = CursorShape::kNormal;
  int foreground_ = 7;
  int background_ = 0;
  int border_ = 0;
  std::uint8_t attribute_ = 7;
  bool colourEnabled_ = true;
  bool functionKeyLine_ = false;
  std::array<std::uint8_t, kScrollMemory> scrollLog_{};
  std::uint64_t scrollSerial_ = 0;
};

}  // namespace kestrova::console
