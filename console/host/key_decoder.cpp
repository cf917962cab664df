// Bytes become characters first (UTF-8 or Latin-1), characters become keys:
// - ASCII controls are the PC's control keys; 127 is Backspace like 8; NUL
//   (Ctrl-2, Ctrl-Space) is the Ctrl-2 key.
// - Other characters are typed as their code page 437 codes; one that code
//   page lacks is dropped whole, and so is malformed UTF-8.
// - Esc starts a sequence, looked up in the table of key_sequences.h; a CSI
//   or SS3 sequence it lacks is swallowed whole and gives a key of no scan
//   code. Esc and one other key is Alt with that key. Esc Esc and a sequence
//   is Alt with the sequence's key (rxvt); Esc Esc and anything else is Esc,
//   then the rest.
// - When the wait for the rest runs out, the bytes stand for themselves: a
//   lone Esc is the Esc key, Esc [ is Alt-[ (no scan code), Esc O is Alt-O.
// - Inside a bracketed paste only characters are typed: CR, LF and CR LF
//   each type Enter, Tab stays Tab, every other key is dropped. A paste ends
//   at its end marker, or when input pauses (a lost marker, or a terminal
//   left in paste mode by an earlier program).
#include "console/host/key_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "console/host/cp437.h"
#include "console/host/key_sequences.h"

namespace kestrova::console::host {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kNonAscii = '\x80';

// The code page 437 code of a character beyond ASCII. Codes below 127 are
// the control keys and are never typed this way; 255 is the no-break space,
// which the display table shows as a plain blank.
std::optional<std::uint8_t> Cp437Code(char32_t character) noexcept {
  if (character == U'\u00A0') return 255;
  const auto begin = kCp437ToUnicode.begin() + 127;
  const auto found = std::find(begin, kCp437ToUnicode.end() - 1, character);
  if (found == kCp437ToUnicode.end() - 1) return {};
  return static_cast<std::uint8_t>(found - kCp437ToUnicode.begin());
}

constexpr Key AsciiKey(char32_t character) noexcept {
  if (character == 0) return Key::Scan(scan::kCtrl2);
  if (character == 127) return Key::Char(8);
  return Key::Char(static_cast<std::uint8_t>(character));
}

// A UTF-8 lead byte: how many continuation bytes follow, and the range of
// the first of them, which rules out overlong forms, surrogates and code
// points past U+10FFFF.
struct Utf8Lead {
  std::uint8_t first;
  std::uint8_t last;
  std::uint8_t continuations;
  std::uint8_t low;
  std::uint8_t high;
};

constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

constexpr const Utf8Lead* FindLead(std::uint8_t byte) noexcept {
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (byte >= lead.first && byte <= lead.last) return &lead;
  }
  return nullptr;
}

// What the bytes of a sequence so far amount to.
enum class Step : std::uint8_t {
  kWait,      // more may follow
  kComplete,  // a whole sequence: `key` or `effect`, or nothing at all
  kBroken,    // the last byte cannot continue it: the rest stands as it is
  kEscFirst,  // Esc Esc and no sequence: the first Esc is the Esc key
};

struct Outcome {
  Step step = Step::kWait;
  Key key = Key::Unlisted();
  SequenceEffect effect = SequenceEffect::kKey;
  bool noKey = false;
};

constexpr Outcome Wait() noexcept { return {}; }
constexpr Outcome Broken() noexcept { return {Step::kBroken}; }
constexpr Outcome Complete(Key key) noexcept { return {Step::kComplete, key}; }

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
// Control bytes, and characters beyond ASCII, never belong to a sequence.
constexpr bool IsControl(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte >= 0x7F;
}

Outcome FromTable(const KeySequence& sequence, unsigned modifiers) noexcept {
  if (sequence.effect != SequenceEffect::kKey) return {Step::kComplete, Key::Unlisted(), sequence.effect};
  return Complete(sequence.KeyWith(modifiers));
}

// A complete sequence that the table lacks as it stands: one with a
// modifier parameter, or one of no key we know.
Outcome Resolve(std::string_view sequence, unsigned modifiers) noexcept {
  const auto plain = StripModifier(sequence);
  if (!plain) return Complete(Key::Unlisted());
  if (plain->release) return {Step::kComplete, Key::Unlisted(), SequenceEffect::kKey, true};
  const SequenceLookup found = LookUpSequence(plain->view());
  if (found.match != SequenceMatch::kDone || found.sequence->effect != SequenceEffect::kKey) {
    return Complete(Key::Unlisted());
  }
  return Complete(found.sequence->KeyWith(plain->modifiers | modifiers));
}

// ESC [, parameter and intermediate bytes (0x20 to 0x3F), a final byte (0x40
// to 0x7E). The Linux console's ESC [ [ takes exactly one more byte.
Outcome ClassifyCsi(std::string_view sequence, unsigned modifiers) noexcept {
  const char last = sequence.back();
  if (sequence.size() == 2) return Wait();
  if (IsControl(last)) return Broken();
  if (sequence[2] == '[') return sequence.size() == 3 ? Wait() : Complete(Key::Unlisted());
  if (last < 0x40) return Wait();
  return Resolve(sequence, modifiers);
}

// ESC O and one byte; some terminals put a modifier number (or 1 ; and the
// number) before it.
Outcome ClassifySs3(std::string_view sequence, unsigned modifiers) noexcept {
  const char last = sequence.back();
  if (sequence.size() == 2) return Wait();
  if (IsControl(last)) return Broken();
  if (IsDigit(last) || last == ';') return Wait();
  if (sequence.size() == 3) return Complete(Key::Unlisted());
  return Resolve(sequence, modifiers);
}

Outcome Classify(std::string_view sequence, unsigned modifiers = 0) noexcept {
  if (sequence.size() == 1) return Wait();
  const SequenceLookup found = LookUpSequence(sequence);
  if (found.match == SequenceMatch::kDone) return FromTable(*found.sequence, modifiers);
  if (found.match == SequenceMatch::kPartial) return Wait();
  switch (sequence[1]) {
    case '[':
      return ClassifyCsi(sequence, modifiers);
    case 'O':
      return ClassifySs3(sequence, modifiers);
    case kEsc:
      if (sequence.size() == 2) return Wait();
      if (sequence[2] != '[' && sequence[2] != 'O') return {Step::kEscFirst};
      return Classify(sequence.substr(1), modifiers | modifier::kAlt);
    default:
      return Complete(AltKey(sequence[1]));
  }
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8, std::chrono::milliseconds escWait) noexcept
    : utf8_(utf8), escWait_(std::clamp(escWait, std::chrono::milliseconds::zero(), kMaxEscWait)) {}

[[gnu::hot]] void KeyDecoder::Feed(std::string_view bytes, std::deque<Key>& keys) {
  for (char byte : bytes) Decode(static_cast<std::uint8_t>(byte), keys);
}

[[gnu::hot]] bool KeyDecoder::pending() const noexcept { return length_ != 0 || swallowing_ || utf8Missing_ != 0; }

void KeyDecoder::Timeout(std::deque<Key>& keys) {
  utf8Missing_ = 0;
  if (swallowing_) {
    swallowing_ = false;
    Emit(Key::Unlisted(), keys);
  }
  Settle({buffer_, length_}, keys);
  length_ = 0;
}

[[gnu::hot]] std::optional<std::chrono::milliseconds> KeyDecoder::quietLimit() const noexcept {
  if (pending()) return pasting_ ? std::min(escWait_, kPasteQuiet) : escWait_;
  if (pasting_) return kPasteQuiet;
  return {};
}

void KeyDecoder::Quiet(std::chrono::steady_clock::duration quiet, std::deque<Key>& keys) {
  if (pasting_ && quiet >= kPasteQuiet) {
    Timeout(keys);  // what came inside the paste is settled as pasted
    pasting_ = false;
  } else if (pending() && quiet >= escWait_) {
    Timeout(keys);
  }
}

[[gnu::hot]] void KeyDecoder::Decode(std::uint8_t byte, std::deque<Key>& keys) {
  if (!utf8_) return Take(byte, keys);  // Latin-1: each byte is its own code point
  if (utf8Missing_ != 0) {
    if (byte >= utf8Low_ && byte <= utf8High_) {
      utf8Value_ = (utf8Value_ << 6) | (byte & 0x3Fu);
      utf8Low_ = 0x80;
      utf8High_ = 0xBF;
      if (--utf8Missing_ == 0) Take(utf8Value_, keys);
      return;
    }
    utf8Missing_ = 0;  // malformed: the character so far is dropped
  }
  if (byte < 0x80) return Take(byte, keys);
  const Utf8Lead* lead = FindLead(byte);
  if (lead == nullptr) return;  // a stray continuation byte or an invalid lead
  utf8Value_ = byte & (0x7Fu >> (lead->continuations + 1));
  utf8Missing_ = lead->continuations;
  utf8Low_ = lead->low;
  utf8High_ = lead->high;
}

[[gnu::hot]] void KeyDecoder::Take(char32_t character, std::deque<Key>& keys) {
  if (swallowing_) return Swallow(character, keys);
  if (length_ == 0 && character != U'\x1b') {
    if (character < 0x80) return Emit(AsciiKey(character), keys);
    if (const auto code = Cp437Code(character)) Emit(Key::Char(*code), keys);
    return;
  }
  buffer_[length_++] = character < 0x80 ? static_cast<char>(character) : kNonAscii;
  Advance(character, keys);
}

void KeyDecoder::Advance(char32_t last, std::deque<Key>& keys) {
  for (;;) {
    const Outcome outcome = Classify({buffer_, length_});
    switch (outcome.step) {
      case Step::kWait:
        if (length_ == kSequenceCapacity) {
          swallowing_ = true;
          length_ = 0;
        }
        return;
      case Step::kComplete:
        length_ = 0;
        if (outcome.effect == SequenceEffect::kPasteStart) {
          pasting_ = true;
          pasteAfterCr_ = false;
        } else if (outcome.effect == SequenceEffect::kPasteEnd) {
          pasting_ = false;
        } else if (!outcome.noKey) {
          Emit(outcome.key, keys);
        }
        return;
      case Step::kBroken:
        Settle({buffer_, length_ - 1}, keys);
        length_ = 0;
        return Take(last, keys);
      case Step::kEscFirst:
        Emit(Key::Char(27), keys);
        std::memmove(buffer_, buffer_ + 1, --length_);
        break;
    }
  }
}

// Inside a sequence too long to keep: everything up to its final byte goes.
void KeyDecoder::Swallow(char32_t character, std::deque<Key>& keys) {
  if (character >= 0x20 && character < 0x40) return;
  swallowing_ = false;
  Emit(Key::Unlisted(), keys);
  if (character < 0x20 || character > 0x7E) Take(character, keys);
}

// The bytes of an unfinished sequence, taken as they stand.
void KeyDecoder::Settle(std::string_view sequence, std::deque<Key>& keys) {
  if (sequence.empty()) return;
  if (sequence.size() == 1) return Emit(Key::Char(27), keys);
  if (sequence[1] == kEsc) {
    Emit(Key::Char(27), keys);
    return Settle(sequence.substr(1), keys);
  }
  Emit(sequence.size() == 2 ? AltKey(sequence[1]) : Key::Unlisted(), keys);
}

[[gnu::hot]] void KeyDecoder::Emit(Key key, std::deque<Key>& keys) {
  if (pasting_ && !KeepInPaste(key)) return;
  keys.push_back(key);
}

// A pasted text is typed; line ends of any style type Enter once.
bool KeyDecoder::KeepInPaste(Key& key) noexcept {
  if (key.kind != Key::Kind::kChar) return false;
  const bool afterCr = pasteAfterCr_;
  pasteAfterCr_ = key.code == 13;
  if (key.code == 10) {
    key = Key::Char(13);
    return !afterCr;
  }
  return key.code >= 32 || key.code == 9 || key.code == 13;
}

std::chrono::milliseconds EscWaitFor(const char* escdelay) noexcept {
  if (escdelay == nullptr || *escdelay == '\0') return KeyDecoder::kEscWait;
  long long millis = 0;
  for (const char* digit = escdelay; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return KeyDecoder::kEscWait;
    millis = std::min<long long>(millis * 10 + (*digit - '0'), KeyDecoder::kMaxEscWait.count());
  }
  return std::chrono::milliseconds(millis);
}

}  // namespace kestrova::console::host
