// Drawing the screen model on a terminal. The renderer remembers what the
// terminal shows (cells, cursor, colours, modes) and turns that into the
// current Screen with as few bytes as it can; it only produces bytes, and
// the host writes them.
//
// Its shortcuts must give the bytes of the general path, which compares every
// cell of the window with what the terminal shows; the exact-only build
// (console/fast_paths.h) takes that path alone. They are the per-row caches
// (an update visits only the rows whose model changed since they were drawn,
// and in them only the columns that differ), the text each drawn row was
// found to hold, kept for the hand-back, and a clear of the whole screen left
// untried where it cannot be shorter (right after a clear, or when the
// characters it would leave to write outweigh the direct update). The choices
// that make the bytes fewer (scrolls, erases, a clear where it is shorter,
// the shortest cursor move) are behaviour, the same in both builds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/host/terminal_traits.h"
#include "console/screen.h"

namespace kestrova::console::host {

struct TerminalSize {
  int rows = kRows;
  int columns = kColumns;
  friend constexpr bool operator==(TerminalSize, TerminalSize) noexcept = default;
};

// The smallest terminal the grid is drawn on; a smaller one shows a notice.
inline constexpr TerminalSize kMinimumSize{23, kColumns};

class Renderer {
 public:
  explicit Renderer(TerminalTraits traits, TerminalSize size = {}) noexcept;

  // Room the host keeps for RestoreSequence(), which never needs more.
  static constexpr std::size_t kRestoreCapacity = 96;

  // Appends to `out` the bytes that make the terminal show `screen`: the
  // 80x25 grid at the top-left, or a notice when the terminal is too small.
  // Nothing when the terminal already shows it. A window of fewer than 25
  // rows shows the top of the grid, moved down only as far as it takes to
  // show the console's cursor row (where a key is awaited, and where the
  // last report or pause was written).
  //
  // With `leaveCursorIfNothingDrawn` (an update for the bell), an update
  // that draws nothing leaves the cursor as the terminal shows it: the next
  // update places it.
  void Update(const Screen& screen, std::string& out, bool leaveCursorIfNothingDrawn = false);

  // The terminal has a new size; the next update repaints.
  void Resize(TerminalSize size) noexcept;
  // What the terminal shows is no longer known; the next update repaints.
  void Invalidate() noexcept;
  // Something else has written to the terminal: cursor and colours are unknown.
  void ForgetCursor() noexcept;

  // The bytes that hand the terminal back: default colours, scroll region
  // reset, the cursor in column 1 of the row after the last that holds text
  // (of the console's cursor row when none does), everything from there
  // down erased in the default colours, the cursor in its default shape, and
  // every mode of kTerminalModes undone, the cursor shown last. Empty while
  // nothing was drawn.
  std::string RestoreSequence() const;
  // What RestoreSequence() is made from that changes while the program runs:
  // while this stays the same, so do those bytes.
  struct RestorePlace {
    bool drawn = false;
    int row = 0;  // where the hand-back puts the cursor
    int rows = 0;
    friend constexpr bool operator==(const RestorePlace&, const RestorePlace&) noexcept = default;
  };
  RestorePlace restorePlace() const noexcept;

  TerminalSize size() const noexcept { return size_; }
  bool tooSmall() const noexcept;
  // Rows of the grid above the window's top row.
  int viewTop() const noexcept { return shown_.top; }

 private:
  // The colours the terminal writes with; -1 is the terminal's default.
  struct Pen {
    int foreground = -1;
    int background = -1;
    bool blink = false;
    bool bold = false;
    friend constexpr bool operator==(const Pen&, const Pen&) noexcept = default;
  };
  enum class Shows : std::uint8_t { kUnknown, kGrid, kNotice };
  enum class Known : std::int8_t { kUnknown = -1, kNo = 0, kYes = 1 };

  int visibleRows() const noexcept { return std::min(size_.rows, kRows); }
  // Rows and columns below are the terminal's: row 1 shows the grid's row shown_.top + 1.
  const Cell& Model(const Screen& screen, int row, int column) const noexcept {
    return screen.At(row + shown_.top, column);
  }
  Cell& ShownAt(int row, int column) noexcept {
    return shown_.cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }
  const Cell& ShownAt(int row, int column) const noexcept {
    return shown_.cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }

  // The update and the cells (render.cpp).
  int ViewTopFor(const Screen& screen) const noexcept;
  bool Same(int row, int column, const Screen& screen) const noexcept;
  Cell ClearingCell(const Screen& screen) const noexcept;
  void Repaint(const Screen& screen, std::string& out);
  void ClearAll(Cell cell, std::string& out);
  void DrawChanges(const Screen& screen, std::string& out, bool justCleared);
  void DrawChangedCells(const Screen& screen, std::string& out, bool justCleared);
  void DrawCells(const Screen& screen, std::string& out);
  int ChangedCells(const Screen& screen, int row, int column, int lastRow) const noexcept;
  int ChangedCellsInWindow(const Screen& screen) const noexcept;
  std::size_t CharacterCells(const Screen& screen) const noexcept;
  bool BlankBelow(int row) const noexcept;
  int BlankRun(const Screen& screen, int row, int column) const noexcept;
  void Put(int row, int column, Cell cell, std::string& out);
  void Erase(int row, int column, char final, int count, Cell cell, std::string& out);

  // Colours (render_colours.cpp).
  Pen PenFor(std::uint8_t attr) const noexcept;
  std::string SgrTo(const Pen& to) const;
  void AppendSgr(const Pen& want, bool blankOnly, std::string& out);

  // The cursor and the scroll region (render_cursor.cpp).
  void MoveTo(int row, int column, std::string& out);
  bool RelativeRowsOk(int from, int to) const noexcept;
  int RewriteCost(int row, int from, int to) const noexcept;
  void AppendRewrite(int row, int from, int to, std::string& out) const;
  void SetRegion(int bottom, std::string& out);
  void PlaceCursor(const Screen& screen, std::string& out);
  void AppendCursorShape(CursorShape shape, std::string& out) const;

  // The rows an update visits, their tails, and scrolls (render_rows.cpp).
  void MarkUnchangedRows(const Screen& screen) noexcept;
  void MarkAllRowsChanged() noexcept;
  void NoteDrawnRows(const Screen& screen) noexcept;
  bool RowShowsText(std::size_t index) const noexcept;
  void UpdateTails(const Screen& screen) noexcept;
  void ReplayScrolls(const Screen& screen, std::string& out);
  void ScrollUp(int bottom, int count, std::string& out);

  // The notice and the hand-back (render_notice.cpp, render_restore.cpp).
  void DrawNotice(std::string& out);
  bool HoldsText(int row) const noexcept;
  int ShellRow() const noexcept;

  // What the terminal shows, as far as it is known. Rows and columns are
  // the terminal's: row 1 shows the grid's row top + 1.
  struct Shown {
    Shows what = Shows::kUnknown;
    bool anything = false;  // anything sent at all, so there is something to restore
    int top = 0;            // grid rows above the window
    Screen::Grid cells{};   // what each cell looks like on the terminal
    std::array<bool, kRows> rowKnown{};
    int cursorRow = 0;  // 0: not known
    int cursorColumn = 0;
    std::uint64_t appliedScroll = 0;  // the model's last scroll the terminal has had
    int lowestUsedRow = 1;            // where the model's cursor was, or the notice's last row
  };

  // The modes sent to the terminal, each unknown until it is sent.
  struct ModesSent {
    bool penKnown = false;
    Pen pen;
    int regionBottom = 0;  // 0: not known
    Known cursorVisible = Known::kUnknown;
    int cursorShape = -1;  // a CursorShape, or -1: not known
  };

  // The model's rows as each row of the window was last drawn from them,
  // where `drawn` says so, and what was worked out from them. A row whose
  // model is still the same shows it already, and is passed over without a
  // look at its cells: an update after a key then looks at the one row that
  // changed. `drawnVersion` is the version the model's row had then: while
  // the row still has it, it is the same without even a comparison of its
  // cells. Each array is indexed by the window's row less one.
  struct RowCaches {
    Screen::Grid drawnFrom{};
    std::array<std::uint64_t, kRows> drawnVersion{};
    std::array<bool, kRows> drawn{};
    // Where each drawn row's run of trailing blanks starts, and their look:
    // worked out again only for a row that changed.
    std::array<int, kRows> tailStart{};
    std::array<Cell, kRows> tailLook{};
    std::array<bool, kRows> text{};  // a drawn row shows text (not only blanks)
  };

  // For the update under way: the rows it visits, top to bottom (those whose
  // model is not as it was drawn), and in each the columns where the model
  // may differ (the whole row for a row not drawn from the model).
  struct Changes {
    std::array<std::uint8_t, kRows> rows{};
    std::size_t count = 0;
    std::array<int, kRows> first{};
    std::array<int, kRows> last{};
  };

  TerminalTraits traits_;
  TerminalSize size_;
  Shown shown_;
  ModesSent modes_;
  RowCaches rows_;
  Changes changes_;
};

}  // namespace kestrova::console::host
