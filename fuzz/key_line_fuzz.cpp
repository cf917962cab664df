// Feeds arbitrary terminal bytes through the key decoder into the line
// editor and checks after every key what must always hold: the line is never
// longer than 255 characters, the cursor stands on the cell of the line's
// index, the cells from the entry's start show the line, the cells it gave
// up are blank and the cells past them untouched.
//
// The first byte chooses the setting: bit 0 UTF-8 (else Latin-1), bits 1 and
// 2 whether input pauses after each piece long enough to settle an Esc or to
// end a paste; the second the size of the pieces the rest arrives in; the
// third where on the screen the entry starts.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "console/console.h"
#include "console/host/key_decoder.h"
#include "console/line_entry.h"
#include "tests/support/memory_host.h"

namespace {

using kestrova::console::Console;
using kestrova::console::Key;
using kestrova::console::kColumns;
using kestrova::console::kMaxLineLength;
using kestrova::console::LineEditor;
using kestrova::console::host::KeyDecoder;

constexpr std::uint8_t kUntouched = '.';

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "line editor invariant broken: %s\n", what);
  std::abort();
}

// The editor of one entry on a screen of dots, and what it has written.
struct Entry {
  Entry(kestrova::testing::MemoryHost& host, int row, int column) : console(host), startRow(row), startColumn(column) {
    for (int r = 1; r <= kestrova::console::kScrollBottom; ++r) {
      console.Locate(r, 1);
      console.WriteText(std::string(kColumns - (r == kestrova::console::kScrollBottom ? 1 : 0), kUntouched));
    }
    console.Locate(row, column);
    editor.emplace(console);
  }

  // The cell of index `i` of the line, as a row and a column.
  std::pair<int, int> CellOf(std::size_t i) const {
    const auto offset = static_cast<int>(i) + startColumn - 1;
    return {startRow + offset / kColumns, 1 + offset % kColumns};
  }

  // `cursor`: the index whose cell the cursor stands on (the end of the line
  // once the entry is over).
  void CheckInvariants(std::size_t cursor) {
    const std::string_view line = editor->line();
    Check(line.size() <= kMaxLineLength, "the line is longer than 255");
    Check(editor->index() <= line.size(), "the index is past the end of the line");
    const auto [row, column] = CellOf(cursor);
    const auto& screen = console.screen();
    Check(screen.row() == row && screen.column() == column, "the cursor is not on the cell of the index");
    if (line.size() > widest) widest = line.size();
    for (std::size_t i = 0; i <= kMaxLineLength; ++i) {
      const auto [r, c] = CellOf(i);
      const std::uint8_t shown = screen.At(r, c).ch;
      if (i < line.size()) {
        Check(shown == static_cast<std::uint8_t>(line[i]), "a cell does not show its character");
      } else if (i < widest) {
        Check(shown == ' ', "a cell the line gave up is not blank");
      } else if (i > widest) {
        Check(shown == kUntouched, "a cell past the line was written");
      } else {
        Check(shown == ' ' || shown == kUntouched, "the cell after the line holds a character");
      }
    }
  }

  Console console;
  int startRow;
  int startColumn;
  std::optional<LineEditor> editor;
  std::size_t widest = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t piece = 1 + data[1] % 16;
  // Rows 1 to 20: the longest line, 256 cells from any column, fits without scrolling.
  const int row = 1 + data[2] % 20;
  const int column = 1 + data[2] / 20 % kColumns;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);

  kestrova::testing::MemoryHost host;
  std::optional<Entry> entry;
  entry.emplace(host, row, column);
  KeyDecoder decoder((flags & 1) != 0);
  std::deque<Key> keys;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Feed(bytes.substr(at, piece), keys);
    if ((flags & 2) != 0) decoder.Quiet(decoder.escWait(), keys);
    if ((flags & 4) != 0) decoder.Quiet(KeyDecoder::kPasteQuiet, keys);
    while (!keys.empty()) {
      const Key key = keys.front();
      keys.pop_front();
      // The editor puts a typed run in before any key other than a typed
      // character acts; doing it here first lets the cells it writes be
      // seen. A typed run goes in too once no key is waiting, as in an entry.
      if (key.kind != Key::Kind::kChar || key.code < ' ') {
        entry->editor->PutRun();
        entry->CheckInvariants(entry->editor->index());
      }
      const LineEditor::Outcome outcome = entry->editor->Feed(key);
      if (keys.empty()) entry->editor->PutRun();
      const bool over = outcome != LineEditor::Outcome::kGoOn;
      entry->CheckInvariants(over ? entry->editor->line().size() : entry->editor->index());
      if (over) {
        entry.reset();
        entry.emplace(host, row, column);
      }
    }
  }
  return 0;
}
