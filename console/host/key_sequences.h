// The escape sequences terminals send for keys that give no character, kept
// as one table, with the rule that reads xterm's modifier parameter and the
// PC keys that Alt with a letter or a top-row key gives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/keys.h"

namespace kestrova::console::host {

// Modifier bits as xterm and the kitty keyboard protocol count them: the
// modifier parameter of a sequence is 1 + these bits.
namespace modifier {
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kCtrl = 4;
inline constexpr unsigned kMeta = 8;   // taken as Alt
inline constexpr unsigned kSuper = 16;
inline constexpr unsigned kHyper = 32;
inline constexpr unsigned kCapsLock = 64;  // lock states, not modifiers: ignored
inline constexpr unsigned kNumLock = 128;
}  // namespace modifier

// What one key of the PC keyboard gives alone and with Shift, Ctrl or Alt.
struct PcKey {
  Key plain;
  Key shift;
  Key ctrl;
  Key alt;

  // With several modifiers held the PC's own order decides: Alt, then Ctrl,
  // then Shift (Ctrl-Shift-Left is Ctrl-Left). Super or Hyper give a key of
  // no scan code.
  constexpr Key With(unsigned modifiers) const noexcept {
    if ((modifiers & (modifier::kSuper | modifier::kHyper)) != 0) return Key::Unlisted();
    if ((modifiers & (modifier::kAlt | modifier::kMeta)) != 0) return alt;
    if ((modifiers & modifier::kCtrl) != 0) return ctrl;
    if ((modifiers & modifier::kShift) != 0) return shift;
    return plain;
  }
};

enum class SequenceEffect : std::uint8_t {
  kKey,         // the sequence is a key press
  kPasteStart,  // bracketed paste begins
  kPasteEnd,    // bracketed paste ends
};

struct KeySequence {
  std::string_view bytes;
  PcKey key;
  unsigned held = 0;  // modifiers the sequence itself stands for (rxvt's forms)
  SequenceEffect effect = SequenceEffect::kKey;

  constexpr Key KeyWith(unsigned modifiers) const noexcept { return key.With(held | modifiers); }
};

enum class SequenceMatch : std::uint8_t { kNone, kPartial, kDone };

struct SequenceLookup {
  SequenceMatch match = SequenceMatch::kNone;
  const KeySequence* sequence = nullptr;  // set for kDone
};

// The table's answer for the bytes of a sequence received so far: one of its
// sequences exactly, the beginning of one or more, or none of them.
SequenceLookup LookUpSequence(std::string_view bytes) noexcept;

// Every sequence of the table.
std::span<const KeySequence> KeySequenceTable() noexcept;

// A complete sequence that carries a modifier parameter, reduced to the plain
// form the table lists.
struct PlainForm {
  std::array<char, 16> bytes{};  // at most ESC [, five digits and the final byte
  std::uint8_t length = 0;
  unsigned modifiers = 0;
  bool release = false;  // a key release (kitty protocol event type 3): no key

  constexpr std::string_view view() const noexcept { return {bytes.data(), length}; }
};

// ESC [ n ; m ~ and ESC [ n ; m u become ESC [ n ~ and ESC [ n u; ESC [ 1 ; m X
// (X a capital letter: keypad Enter and equals among them) becomes ESC O X, the
// form of the key without modifiers in application mode; ESC O m X and
// ESC O 1 ; m X become ESC O X. `m` may carry the kitty protocol's event type
// as ESC [ n ; m : e. Empty for any other sequence.
std::optional<PlainForm> StripModifier(std::string_view sequence) noexcept;

// The key that Esc followed by `byte` stands for: Alt with that key. Letters
// of either case give the letter key's scan code, the top-row digits, minus
// and equals 120 to 131; anything else has no scan code.
Key AltKey(char byte) noexcept;

}  // namespace kestrova::console::host
