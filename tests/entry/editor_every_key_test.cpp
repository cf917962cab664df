// Every key there is, fed to the line editor at the edges of an answer: an
// empty one, one of one character (the cursor before and after it) and one
// of 255 (the cursor at its start, on its last character and at its end), in
// both modes. Whatever the key does, the answer stays within its 255
// characters, the cursor within it, and the screen shows it; run under the
// sanitizers, a key that reads or writes outside the answer fails here.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/line_entry.h"
#include "tests/entry/entry_keys.h"

namespace kestrova::console {
namespace {

using namespace entry_test;

constexpr int kRow = 5;

std::vector<Key> EveryKey() {
  std::vector<Key> keys{Key::Break(), Key::Unlisted()};
  for (int code = 0; code <= 255; ++code) {
    keys.push_back(Key::Char(static_cast<std::uint8_t>(code)));
    keys.push_back(Key::Scan(static_cast<std::uint8_t>(code)));
  }
  return keys;
}

std::string Describe(Key key) {
  const char* kinds[] = {"char", "scan", "break", "unlisted"};
  return std::string(kinds[static_cast<int>(key.kind)]) + " " + std::to_string(key.code);
}

struct Edge {
  const char* name;
  Keys before;  // what was typed first
};

// The answer as the screen shows it, read from its first cell on.
std::string Shown(const Screen& screen, std::size_t length) {
  std::string shown;
  for (int row = kRow; shown.size() < length; ++row) shown += screen.RowText(row);
  return shown.substr(0, length);
}

TEST(LineEditor, EveryKeyAtTheEdgesOfAnAnswer) {
  const std::string full(kMaxLineLength, 'a');
  const Edge edges[] = {
      {"empty", {}},
      {"empty, insert mode", {kIns}},
      {"one character, cursor after it", {"7"}},
      {"one character, cursor on it", {"7", kHome}},
      {"one character, cursor on it, insert mode", {"7", kHome, kIns}},
      {"full, cursor at the end", {std::string_view(full)}},
      {"full, cursor on the last character", {std::string_view(full), kLeft}},
      {"full, cursor at the start", {std::string_view(full), kHome}},
      {"full, cursor at the start, insert mode", {std::string_view(full), kHome, kIns}},
  };
  for (const Edge& edge : edges) {
    for (const Key key : EveryKey()) {
      SCOPED_TRACE(::testing::Message() << edge.name << ", " << Describe(key));
      MemoryHost host;
      Console console{host};
      console.Locate(kRow, 1);
      LineEditor editor(console);
      for (const Key typed : edge.before.keys) {
        editor.Feed(typed);
        editor.PutRun();
      }
      const LineEditor::Outcome outcome = editor.Feed(key);
      editor.PutRun();
      ASSERT_LE(editor.line().size(), kMaxLineLength);
      ASSERT_LE(editor.index(), editor.line().size());
      EXPECT_EQ(Shown(console.screen(), editor.line().size()), editor.line());
      EXPECT_EQ(outcome == LineEditor::Outcome::kDone, key.IsChar(13));
      EXPECT_EQ(outcome == LineEditor::Outcome::kBreak, key.IsChar(3) || key.kind == Key::Kind::kBreak);
      if (outcome != LineEditor::Outcome::kGoOn) continue;  // those pass to the end of the answer
      const int at = (console.screen().row() - kRow) * kColumns + console.screen().column() - 1;
      EXPECT_EQ(at, static_cast<int>(editor.index())) << "the cursor where the editor stands";
    }
  }
}

}  // namespace
}  // namespace kestrova::console
