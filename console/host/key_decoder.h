// Turns the bytes a terminal sends into keys. It is pushed bytes and told
// when the wait for the rest of a sequence ran out; it never reads or sleeps.
#pragma once

#include <chrono>
#include <deque>
#include <string_view>

#include "console/keys.h"

namespace kestrova::console::host {

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence: short enough that
  // nobody notices it, long enough for a sequence split by a slow link.
  static constexpr std::chrono::milliseconds kEscWait{25};

  // `utf8`: the terminal sends UTF-8 (else one byte per character, Latin-1).
  explicit KeyDecoder(bool utf8) noexcept;

  // Feeds bytes as they arrived; every key they complete is appended to `keys`.
  void Feed(std::string_view bytes, std::deque<Key>& keys);

  // True when the bytes fed so far end inside a possible sequence.
  bool pending() const noexcept;

  // No further byte came within kEscWait: the pending bytes are taken as they
  // stand (a lone Esc becomes the Esc key).
  void Timeout(std::deque<Key>& keys);

 private:
  // The decoder's own state; see key_decoder.cpp.
  bool utf8_;
  char buffer_[32] = {};
  unsigned length_ = 0;
};

}  // namespace kestrova::console::host
