#include "console/host/key_decoder.h"

namespace kestrova::console::host {

// Placeholder until the sequence table lands: every byte is its own key.
KeyDecoder::KeyDecoder(bool utf8) noexcept : utf8_(utf8) {}

void KeyDecoder::Feed(std::string_view bytes, std::deque<Key>& keys) {
  for (char c : bytes) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
}

bool KeyDecoder::pending() const noexcept { return length_ != 0; }

void KeyDecoder::Timeout(std::deque<Key>&) { length_ = 0; }

}  // namespace kestrova::console::host
