// Turns the bytes a terminal sends into keys. It is pushed bytes and told
// how long input has been quiet since the last of them; it never reads or
// sleeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "console/keys.h"

namespace kestrova::console::host {

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence unless told
  // otherwise: short enough that nobody notices it, long enough for a
  // sequence split by most links.
  static constexpr std::chrono::milliseconds kEscWait{25};
  static constexpr std::chrono::milliseconds kMaxEscWait{5000};
  // A bracketed paste whose end marker never comes ends when input pauses
  // this long: a terminal sends a paste without pauses.
  static constexpr std::chrono::milliseconds kPasteQuiet{100};

  // `utf8`: the terminal sends UTF-8 (else one byte per character, Latin-1).
  explicit KeyDecoder(bool utf8, std::chrono::milliseconds escWait = kEscWait) noexcept;

  std::chrono::milliseconds escWait() const noexcept { return escWait_; }

  // Feeds bytes as they arrived; every key they complete is appended to `keys`.
  void Feed(std::string_view bytes, std::deque<Key>& keys);

  // True when the bytes fed so far end inside a possible sequence.
  bool pending() const noexcept;

  // The pending bytes are taken as they stand now (a lone Esc becomes the
  // Esc key).
  void Timeout(std::deque<Key>& keys);

  // How long input may stay quiet after the last byte before the decoder
  // must be told (Quiet): the Esc wait inside an unfinished sequence, else
  // the pause that ends a paste inside a paste; nothing otherwise.
  std::optional<std::chrono::milliseconds> quietLimit() const noexcept;

  // No byte has come for `quiet` since the last one: an unfinished sequence
  // is settled once that is the Esc wait or more, and a paste ends once it
  // is kPasteQuiet or more.
  void Quiet(std::chrono::steady_clock::duration quiet, std::deque<Key>& keys);

 private:
  // An escape sequence longer than this is swallowed up to its final byte.
  static constexpr unsigned kSequenceCapacity = 32;

  void Decode(std::uint8_t byte, std::deque<Key>& keys);
  void Take(char32_t character, std::deque<Key>& keys);
  void Advance(char32_t last, std::deque<Key>& keys);
  void Swallow(char32_t character, std::deque<Key>& keys);
  void Settle(std::string_view sequence, std::deque<Key>& keys);
  void Emit(Key key, std::deque<Key>& keys);
  bool KeepInPaste(Key& key) noexcept;

  bool utf8_;
  std::chrono::milliseconds escWait_;
  // A UTF-8 character in the making: its bits so far, the continuation bytes
  // still missing and the range the next one must fall in.
  char32_t utf8Value_ = 0;
  std::uint8_t utf8Missing_ = 0;
  std::uint8_t utf8Low_ = 0x80;
  std::uint8_t utf8High_ = 0xBF;
  // An escape sequence in the making, from its Esc; a character beyond ASCII
  // is kept as one byte 0x80, which no sequence contains.
  char buffer_[kSequenceCapacity] = {};
  unsigned length_ = 0;
  bool swallowing_ = false;  // inside a sequence too long for the buffer
  bool pasting_ = false;     // between the bracketed paste markers
  bool pasteAfterCr_ = false;
};

// The Esc wait the ESCDELAY environment variable asks for (its value, or
// null when unset): milliseconds, at most kMaxEscWait; kEscWait when unset
// or not a number.
std::chrono::milliseconds EscWaitFor(const char* escdelay) noexcept;

}  // namespace kestrova::console::host
