#include "console/redirected_reader.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "console/line_entry.h"

namespace kestrova::console {
namespace {

// The byte-order marks a file of answers may start with.
struct ByteOrderMark {
  std::string_view bytes;
  bool refused;  // false: read as nothing
};
constexpr std::array<ByteOrderMark, 3> kByteOrderMarks{{
    {"\xEF\xBB\xBF", false},  // UTF-8: the answers as they are
    {"\xFF\xFE", true},        // UTF-16, little-endian
    {"\xFE\xFF", true},        // UTF-16, big-endian
}};

// One key per byte: the editor puts each typed character in by itself.
constexpr std::size_t kNoTypedRun = 1;

}  // namespace

std::string_view RedirectedReader::ReadLine(Console& console, std::source_location where) {
  inputLine_ = lineEnds_ + 1;
#if !KESTROVA_EXACT_ONLY
  if (const std::optional<std::string_view> whole = TakeWholeLine()) {
    // As its keys would leave it: written from the start, the cursor at the
    // end and kept off column 81. Only where the screen is shown.
    if (console.screenShown()) LineEditor(console, kNoTypedRun).PutTyped(*whole);
    console.EchoAnswer(*whole);
    return *whole;
  }
#endif
  return ReadKeyByKey(console, where);
}

// Apart from ReadLine, so that a line taken whole sets up no editor and no
// frame to hold one.
[[gnu::noinline]] std::string_view RedirectedReader::ReadKeyByKey(Console& console, std::source_location where) {
  LineEditor editor(console, kNoTypedRun);
  Screen& screen = console.screen();
  for (;;) {
    screen.ShowCursor(editor.cursorShape());
    const std::optional<std::uint8_t> byte = TakeByte();
    screen.HideCursor();
    if (!byte) {
      editor.Finish();
      RaiseError(error::kInputPastEndOfFile, where);
    }
    switch (editor.Feed(KeyOf(*byte))) {
      case LineEditor::Outcome::kGoOn:
        break;
      case LineEditor::Outcome::kDone:
        editor.Finish();
        return line_.assign(editor.line());
      case LineEditor::Outcome::kBreak:
        editor.Finish();
        console.EndOnBreak();
    }
  }
}

std::optional<std::uint8_t> RedirectedReader::TakeByte() {
  if (atStart_) SkipByteOrderMark();
  for (;;) {
    while (Held() == 0 && !ended_) Fetch();
    if (Held() == 0) return std::nullopt;
    if (PassedOverSecondHalf()) continue;
    const auto byte = static_cast<std::uint8_t>(bytes_[next_++]);
    Took(byte);
    return byte;
  }
}

std::optional<std::string_view> RedirectedReader::TakeWholeLine() noexcept {
  if (atStart_) return std::nullopt;  // the mark may still be on its way
  (void)PassedOverSecondHalf();  // as TakeByte would
  const std::array<bool, 256>& typed = kTypedCharacters;
  const char* const from = bytes_.data() + next_;
  const char* const last = bytes_.data() + bytes_.size();
  const char* end = from;
  while (end != last && typed[static_cast<std::uint8_t>(*end)]) ++end;
  if (end == last || static_cast<std::size_t>(end - from) > kMaxLineLength || !IsLineEnd(static_cast<std::uint8_t>(*end))) {
    return std::nullopt;
  }
  Took(static_cast<std::uint8_t>(*end));
  next_ = static_cast<std::size_t>(end + 1 - bytes_.data());
  return std::string_view(from, static_cast<std::size_t>(end - from));
}

bool RedirectedReader::MarkMayFollow() const noexcept {
  return std::any_of(kByteOrderMarks.begin(), kByteOrderMarks.end(), [this](const ByteOrderMark& mark) {
    return Held() < mark.bytes.size() && mark.bytes.starts_with(Waiting());
  });
}

// Waits only while what has arrived could still be the start of a mark.
void RedirectedReader::SkipByteOrderMark() {
  while (!ended_ && MarkMayFollow()) Fetch();
  TakeByteOrderMark();
}

void RedirectedReader::TakeByteOrderMark() {
  atStart_ = false;
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (!Waiting().starts_with(mark.bytes)) continue;
    if (mark.refused) {
      const EndingRule& rule = RuleOf(Ending::kUtf16Input);
      host_.WriteStderr(rule.message);
      throw ProgramEnd{rule.status};
    }
    next_ += mark.bytes.size();
    return;
  }
}

void RedirectedReader::LookAtTheStart() {
  while (atStart_ && !ended_ && MarkMayFollow()) {
    const std::size_t held = Held();
    if (InputEnded(host_.ReadBytes(bytes_, std::chrono::milliseconds(0)))) ended_ = true;
    if (Held() == held && !ended_) return;  // nothing more is ready yet: judged when it comes
  }
  if (atStart_) TakeByteOrderMark();
}

// Waits as long as it takes; the bytes already taken make room first.
void RedirectedReader::Fetch() {
  host_.Present(screen_);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
  if (InputEnded(host_.ReadBytes(bytes_, std::chrono::milliseconds(-1)))) ended_ = true;
}

}  // namespace kestrova::console
