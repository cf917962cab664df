#include <optional>

#include "console/console.h"

namespace kestrova::console {
namespace {

// An any-key wait is a loop of polls with nothing else in it. The first few
// empty polls in a row return at once; once the console has seen that many
// with no other console operation between them, the next empty poll sleeps in
// the kernel until a key arrives (resizes and signals are handled by the host
// meanwhile) and returns that key. An idle wait then costs nothing, and a key
// ends it at once.
constexpr int kBusyPolls = 4;

struct ScanRange {
  std::uint8_t first;
  std::uint8_t last;
};

// The keys that give no character and are reported by their scan code.
constexpr ScanRange kReportedScans[] = {
    {scan::kCtrl2, scan::kCtrl2},
    {scan::kShiftTab, 25},  // Shift-Tab, then Alt-Q to Alt-P
    {30, 38},               // Alt-A to Alt-L
    {44, 50},               // Alt-Z to Alt-M
    {scan::kF1, scan::kF10},
    {scan::kHome, scan::kPgUp},
    {scan::kLeft, scan::kLeft},
    {scan::kRight, scan::kRight},
    {scan::kEnd, scan::kDel},        // End, Down, PgDn, Ins, Del
    {scan::kShiftF1, scan::kAltF12},  // F-keys with Shift, Ctrl, Alt; Ctrl with cursor keys; Alt top row; F11, F12
};

constexpr bool Reported(std::uint8_t scanCode) noexcept {
  for (const ScanRange& range : kReportedScans) {
    if (scanCode >= range.first && scanCode <= range.last) return true;
  }
  return false;
}

static_assert(Reported(scan::kAltF1) && Reported(scan::kCtrlPgUp) && !Reported(74) && !Reported(141));

// A key's result, or nothing for a key that is taken and not reported
// (Ctrl-Break, keys without a scan code of ours, the character 0).
constexpr std::optional<KeyText> ResultOf(Key key) noexcept {
  const auto code = static_cast<char>(key.code);
  switch (key.kind) {
    case Key::Kind::kChar:
      if (key.code == 0) return std::nullopt;
      return KeyText{1, {code, 0}};
    case Key::Kind::kScan:
      if (!Reported(key.code)) return std::nullopt;
      return KeyText{2, {0, code}};
    case Key::Kind::kBreak:
    case Key::Kind::kUnlisted:
      break;
  }
  return std::nullopt;
}

std::optional<KeyText> TakeReported(Keyboard& keyboard) {
  while (const std::optional<Key> key = keyboard.TakeKey()) {
    if (const auto text = ResultOf(*key)) return text;
  }
  return std::nullopt;
}

}  // namespace

KeyText Console::PollKey() {
  if (stdinRedirected_) {
    // One byte per poll, waited for; the end of the input ends the program.
    const std::optional<std::uint8_t> byte = reader_.TakeByte();
    if (!byte) EndProgram();
    return KeyText{1, {static_cast<char>(*byte), 0}};
  }
  if (activity_ != activityAtLastPoll_) emptyPolls_ = 0;
  std::optional<KeyText> text = TakeReported(keyboard_);
  while (!text && emptyPolls_ >= kBusyPolls) {
    keyboard_.Idle();
    text = TakeReported(keyboard_);
  }
  activityAtLastPoll_ = activity_;
  if (!text) {
    ++emptyPolls_;
    return kNoKey;
  }
  emptyPolls_ = 0;
  return *text;
}

}  // namespace kestrova::console
