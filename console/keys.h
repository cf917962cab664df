// A key as the keyboard buffer holds it: a character code, or a key that
// gives no character identified by its standard PC scan code.
#pragma once

#include <cstdint>

namespace kestrova::console {

struct Key {
  enum class Kind : std::uint8_t {
    kChar,      // gives the character `code` (0 to 255)
    kScan,      // gives no character; `code` is its PC scan code
    kBreak,     // Ctrl-Break
    kUnlisted,  // gives no character and has no scan code of ours: dropped by polls, ignored by the editor
  };

  Kind kind = Kind::kUnlisted;
  std::uint8_t code = 0;

  static constexpr Key Char(std::uint8_t c) noexcept { return {Kind::kChar, c}; }
  static constexpr Key Scan(std::uint8_t s) noexcept { return {Kind::kScan, s}; }
  static constexpr Key Break() noexcept { return {Kind::kBreak, 0}; }
  static constexpr Key Unlisted() noexcept { return {Kind::kUnlisted, 0}; }

  constexpr bool IsChar(std::uint8_t c) const noexcept { return kind == Kind::kChar && code == c; }
  constexpr bool IsScan(std::uint8_t s) const noexcept { return kind == Kind::kScan && code == s; }
  friend constexpr bool operator==(Key, Key) noexcept = default;
};

// Scan codes of the keys that give no character.
namespace scan {
inline constexpr std::uint8_t kCtrl2 = 3;
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;   // F1 to F10: 59 to 68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kShiftF1 = 84;   // Shift-F1 to Shift-F10: 84 to 93
inline constexpr std::uint8_t kCtrlF1 = 94;    // Ctrl-F1 to Ctrl-F10: 94 to 103
inline constexpr std::uint8_t kAltF1 = 104;    // Alt-F1 to Alt-F10: 104 to 113
inline constexpr std::uint8_t kCtrlPrtSc = 114;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;     // Alt-1 to Alt-9, Alt-0: 120 to 129
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPgUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
}  // namespace scan

}  // namespace kestrova::console
