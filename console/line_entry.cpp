#include "console/line_entry.h"

#include <algorithm>

namespace kestrova::console {
namespace {

enum class Action : std::uint8_t {
  kType,   // joins the typed run
  kNothing,
  kEnter,
  kBreak,
  kLeft,
  kRight,
  kWordLeft,
  kWordRight,
  kHome,
  kEnd,
  kErase,
  kEraseToEnd,
  kBackspace,
  kDelete,
  kTab,
  kFunctionKeyLine,
  kBeep,
};

// What a key does to the mode before it acts.
enum class ModeEffect : std::uint8_t { kKept, kOverwrite, kSwitch };

// Keys of one kind whose codes run from `first` to `last`.
struct KeyRow {
  Key::Kind kind;
  std::uint8_t first;
  std::uint8_t last;
  Action action;
  ModeEffect mode;
};

constexpr KeyRow Chars(std::uint8_t first, std::uint8_t last, Action action, ModeEffect mode) {
  return {Key::Kind::kChar, first, last, action, mode};
}
constexpr KeyRow Char(std::uint8_t code, Action action, ModeEffect mode) { return Chars(code, code, action, mode); }
constexpr KeyRow Scans(std::uint8_t first, std::uint8_t last, Action action, ModeEffect mode) {
  return {Key::Kind::kScan, first, last, action, mode};
}
constexpr KeyRow Scan(std::uint8_t code, Action action, ModeEffect mode) { return Scans(code, code, action, mode); }

using enum Action;
constexpr ModeEffect kKept = ModeEffect::kKept;
constexpr ModeEffect kOverwrite = ModeEffect::kOverwrite;
constexpr ModeEffect kSwitch = ModeEffect::kSwitch;

// The editor's keys: each dedicated key beside its control-key twin. The
// first row that holds a key decides; a key in no row does nothing.
constexpr KeyRow kKeyTable[] = {
    Char(13, kEnter, kOverwrite),  // Enter, Ctrl-M
    Scan(scan::kLeft, kLeft, kOverwrite),
    Char(29, kLeft, kOverwrite),  // Ctrl-]
    Scan(scan::kRight, kRight, kOverwrite),
    Char(28, kRight, kOverwrite),  // Ctrl-backslash
    Scan(scan::kCtrlLeft, kWordLeft, kOverwrite),
    Char(2, kWordLeft, kOverwrite),  // Ctrl-B
    Scan(scan::kCtrlRight, kWordRight, kOverwrite),
    Char(6, kWordRight, kOverwrite),  // Ctrl-F
    Scan(scan::kHome, kHome, kOverwrite),
    Char(11, kHome, kOverwrite),  // Ctrl-K
    Scan(scan::kEnd, kEnd, kOverwrite),
    Char(14, kEnd, kOverwrite),  // Ctrl-N
    Char(27, kErase, kOverwrite),  // Esc
    Char(21, kErase, kOverwrite),  // Ctrl-U
    Scan(scan::kCtrlEnd, kEraseToEnd, kOverwrite),
    Char(5, kEraseToEnd, kOverwrite),  // Ctrl-E
    Char(10, kNothing, kOverwrite),    // Ctrl-J
    Char(3, kBreak, kOverwrite),       // Ctrl-C
    {Key::Kind::kBreak, 0, 0, kBreak, kOverwrite},
    Char(8, kBackspace, kKept),  // Backspace, Ctrl-H
    Scan(scan::kDel, kDelete, kKept),
    Char(9, kTab, kKept),  // Tab, Ctrl-I
    Scan(scan::kIns, kNothing, kSwitch),
    Char(18, kNothing, kSwitch),  // Ctrl-R
    Char(20, kFunctionKeyLine, kKept),  // Ctrl-T
    Scans(scan::kF1, scan::kF10, kNothing, kKept),
    Scans(scan::kF11, scan::kF12, kNothing, kKept),
    // Keys with no meaning here sound the bell.
    Scan(scan::kUp, kBeep, kKept),
    Scan(scan::kDown, kBeep, kKept),
    Scan(scan::kPgUp, kBeep, kKept),
    Scan(scan::kPgDn, kBeep, kKept),
    Scan(scan::kCtrlHome, kBeep, kKept),
    Scan(scan::kCtrlPgUp, kBeep, kKept),
    Scan(scan::kCtrlPgDn, kBeep, kKept),
    Scan(scan::kShiftTab, kBeep, kKept),
    Scan(scan::kCtrlPrtSc, kBeep, kKept),
    Scan(scan::kCtrl2, kBeep, kKept),
    Scans(16, 25, kBeep, kKept),  // Alt-Q to Alt-P
    Scans(30, 38, kBeep, kKept),  // Alt-A to Alt-L
    Scans(44, 50, kBeep, kKept),  // Alt-Z to Alt-M
    Scans(scan::kAlt1, scan::kAltEquals, kBeep, kKept),
    Scans(scan::kShiftF1, scan::kAltF1 + 9, kBeep, kKept),  // Shift, Ctrl, Alt with F1 to F10
    Scans(scan::kShiftF11, scan::kAltF12, kBeep, kKept),
    Char(7, kBeep, kKept),   // Ctrl-G
    Char(12, kBeep, kKept),  // Ctrl-L
    Char(30, kBeep, kKept),  // Ctrl-^
    Char(31, kBeep, kKept),  // Ctrl-_
    // The control characters that are typed like any other and shown by their glyphs.
    Char(1, kType, kKept),
    Char(4, kType, kKept),
    Chars(15, 17, kType, kKept),
    Char(19, kType, kKept),
    Chars(22, 26, kType, kKept),
    Char(253, kNothing, kKept),
    Chars(32, 255, kType, kKept),
};

constexpr KeyRow kNoRow{Key::Kind::kUnlisted, 0, 0, kNothing, kKept};

// For every code of one kind, the first row of the key table that holds it
// (or none), worked out when the program is compiled: a key is found with one
// look-up instead of a walk down the table.
constexpr std::size_t kNoRowIndex = std::size(kKeyTable);
using RowIndex = std::array<std::uint8_t, 256>;
static_assert(kNoRowIndex <= 255);

constexpr RowIndex IndexRows(Key::Kind kind) {
  RowIndex index{};
  index.fill(static_cast<std::uint8_t>(kNoRowIndex));
  for (std::size_t code = 0; code < index.size(); ++code) {
    for (std::size_t i = 0; i < std::size(kKeyTable); ++i) {
      const KeyRow& row = kKeyTable[i];
      if (row.kind == kind && code >= row.first && code <= row.last) {
        index[code] = static_cast<std::uint8_t>(i);
        break;
      }
    }
  }
  return index;
}

constexpr std::array<RowIndex, 3> kRowIndex{IndexRows(Key::Kind::kChar), IndexRows(Key::Kind::kScan),
                                            IndexRows(Key::Kind::kBreak)};
static_assert(static_cast<std::size_t>(Key::Kind::kChar) == 0 && static_cast<std::size_t>(Key::Kind::kScan) == 1 &&
              static_cast<std::size_t>(Key::Kind::kBreak) == 2 && static_cast<std::size_t>(Key::Kind::kUnlisted) == 3);

constexpr const KeyRow& FindRow(Key key) noexcept {
  const auto kind = static_cast<std::size_t>(key.kind);
  if (kind >= kRowIndex.size()) return kNoRow;
  const std::size_t i = kRowIndex[kind][key.code];
  return i == kNoRowIndex ? kNoRow : kKeyTable[i];
}

static_assert(FindRow(Key::Char(253)).action == kNothing);
static_assert(FindRow(Key::Char(0)).action == kNothing);
static_assert(FindRow(Key::Char(254)).action == kType);
static_assert(FindRow(Key::Unlisted()).action == kNothing);

constexpr bool IsWordChar(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr std::array<char, 8> kBlanks{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

}  // namespace

extern constexpr std::array<bool, 256> kTypedCharacters = [] {
  std::array<bool, 256> typed{};
  for (std::size_t code = 0; code < typed.size(); ++code) {
    typed[code] = FindRow(Key::Char(static_cast<std::uint8_t>(code))).action == kType;
  }
  return typed;
}();

LineEditor::LineEditor(Console& console, std::size_t runLimit) noexcept
    : console_(console), screen_(console.screen()), runLimit_(std::clamp<std::size_t>(runLimit, 1, kMaxTypedRun)) {
  KeepOffColumn81();
}

LineEditor::Outcome LineEditor::Feed(Key key) {
  const KeyRow& row = FindRow(key);
  if (row.action == kType) return Type(static_cast<char>(key.code));
  PutRun();
  if (row.mode == kOverwrite) insert_ = false;
  if (row.mode == kSwitch) insert_ = !insert_;
  switch (row.action) {
    case kType:
    case kNothing: break;
    case kEnter: PassToEnd(); return Outcome::kDone;
    case kBreak: PassToEnd(); return Outcome::kBreak;
    case kLeft: MoveTo(index_ > 0 ? index_ - 1 : 0); break;
    case kRight: Right(); break;
    case kWordLeft: MoveTo(WordLeft()); break;
    case kWordRight: MoveTo(WordRight()); break;
    case kHome: MoveTo(0); break;
    case kEnd: MoveTo(length_); break;
    case kErase: Erase(0); break;
    case kEraseToEnd: Erase(index_); break;
    case kBackspace: Backspace(); break;
    case kDelete: Delete(); break;
    case kTab: Tab(); break;
    case kFunctionKeyLine: screen_.SetFunctionKeyLine(!screen_.functionKeyLine()); break;
    case kBeep: console_.Beep(); break;
  }
  return Outcome::kGoOn;
}

void LineEditor::TakeTypedAhead(Keyboard& keyboard) {
  const auto typed = [](Key key) { return FindRow(key).action == kType; };
  runLength_ += keyboard.TakeCharsWhile(typed, run_.data() + runLength_, runLimit_ - runLength_);
  if (runLength_ == runLimit_) PutRun();
}

void LineEditor::PutTyped(std::string_view typed) noexcept {
  length_ = typed.copy(text_.data(), kMaxLineLength);
  Write(0, length_);
  index_ = length_;
  KeepOffColumn81();
  screen_.ShowCursor(CursorShape::kNormal);
  screen_.HideCursor();
}

void LineEditor::Finish() {
  PutRun();
  PassToEnd();
  console_.EchoAnswer(line());
}

LineEditor::Outcome LineEditor::Type(char ch) {
  run_[runLength_++] = ch;
  if (runLength_ == runLimit_) PutRun();
  return Outcome::kGoOn;
}

void LineEditor::PutRun() {
  if (runLength_ == 0) return;
  const std::size_t count = runLength_;
  runLength_ = 0;
  PutBlock(run_.data(), count);
}

// A block that would make the line too long is refused whole.
void LineEditor::PutBlock(const char* chars, std::size_t count) {
  const std::size_t at = index_;
  const std::size_t oldLength = length_;
  const std::size_t newLength = insert_ ? length_ + count : std::max(length_, at + count);
  if (newLength > kMaxLineLength) {
    console_.Beep();
    return;
  }
  char* const first = text_.data() + at;
  if (insert_) std::copy_backward(first, text_.data() + length_, text_.data() + newLength);
  std::copy(chars, chars + count, first);
  length_ = newLength;
  Redisplay(at, oldLength, at + count);
}

void LineEditor::EraseAt(std::size_t at) noexcept {
  const std::size_t oldLength = length_;
  char* const first = text_.data() + at;
  std::copy(first + 1, text_.data() + length_, first);
  --length_;
  Redisplay(at, oldLength, at);
}

void LineEditor::Backspace() noexcept {
  if (index_ > 0) {
    EraseAt(index_ - 1);
  } else if (length_ > 0) {
    EraseAt(0);
  }
}

void LineEditor::Delete() noexcept {
  if (index_ < length_) EraseAt(index_);
}

// Blanks up to the next multiple of 8 in the line, as one run.
void LineEditor::Tab() { PutBlock(kBlanks.data(), kBlanks.size() - index_ % kBlanks.size()); }

void LineEditor::Right() {
  if (index_ < length_) {
    MoveTo(index_ + 1);
  } else {
    Type(' ');
  }
}

void LineEditor::Erase(std::size_t from) noexcept {
  const std::size_t oldLength = length_;
  length_ = from;
  Redisplay(from, oldLength, from);
}

std::size_t LineEditor::WordLeft() const noexcept {
  std::size_t i = index_;
  while (i > 0 && !IsWordChar(text_[i - 1])) --i;
  while (i > 0 && IsWordChar(text_[i - 1])) --i;
  return i;
}

std::size_t LineEditor::WordRight() const noexcept {
  std::size_t i = index_;
  while (i < length_ && IsWordChar(text_[i])) ++i;
  while (i < length_ && !IsWordChar(text_[i])) ++i;
  return i;
}

void LineEditor::Write(std::size_t from, std::size_t to) noexcept {
  if (from < to) screen_.WriteText({text_.data() + from, to - from});
}

void LineEditor::StepBack(std::size_t steps) noexcept {
  for (; steps > 0; --steps) screen_.StepBack();
}

// Backward by steps, forward by writing the characters passed over.
void LineEditor::MoveTo(std::size_t target) noexcept {
  if (target < index_) {
    StepBack(index_ - target);
  } else {
    Write(index_, target);
  }
  index_ = target;
  KeepOffColumn81();
}

// After a change from index `from` on (never beyond the cursor): the tail is
// written again, blanks cover what the line lost, and the cursor goes to
// `target`.
void LineEditor::Redisplay(std::size_t from, std::size_t oldLength, std::size_t target) noexcept {
  StepBack(index_ - from);
  Write(from, length_);
  const std::size_t blanks = oldLength > length_ ? oldLength - length_ : 0;
  for (std::size_t i = 0; i < blanks; ++i) screen_.PutChar(' ');
  StepBack(length_ + blanks - target);
  index_ = target;
  KeepOffColumn81();
}

// The cursor never rests past column 80: the cell at column 1 of the next row
// is written (scrolling on row 24) and the cursor steps back onto it.
void LineEditor::KeepOffColumn81() noexcept {
  if (screen_.column() != kPastEnd) return;
  screen_.PutChar(static_cast<std::uint8_t>(index_ < length_ ? text_[index_] : ' '));
  screen_.StepBack();
}

namespace {

// The editor fed typed keys, gathering typed characters while more keys
// wait (type-ahead): those that arrived with the last one (a paste, say) go
// in as one run.
std::string_view EditTypedLine(Console& console, std::source_location where) {
  LineEditor editor(console);
  Keyboard& keyboard = console.keyboard();
  Screen& screen = console.screen();
  for (;;) {
    if (!keyboard.KeyInHand()) editor.PutRun();
    screen.ShowCursor(editor.cursorShape());
    const std::optional<Key> key = keyboard.WaitKey();
    screen.HideCursor();
    if (!key) {
      editor.Finish();
      RaiseError(error::kInputPastEndOfFile, where);
    }
    switch (editor.Feed(*key)) {
      case LineEditor::Outcome::kGoOn:
        editor.TakeTypedAhead(keyboard);
        break;
      case LineEditor::Outcome::kDone:
        editor.Finish();
        return keyboard.editedLine().assign(editor.line());
      case LineEditor::Outcome::kBreak:
        editor.Finish();
        console.EndOnBreak();
    }
  }
}

}  // namespace

std::string_view EditLine(Console& console, std::source_location where) {
  if (console.stdinRedirected()) return console.redirectedReader().ReadLine(console, where);
  return EditTypedLine(console, where);
}

}  // namespace kestrova::console
