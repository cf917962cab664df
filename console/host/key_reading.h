// How a host turns what it reads into keys, shared by the terminal host and
// the web page's: typed bytes through the key decoder, with the rule for
// how long a wait for keys may last (the caller's time limit and the Esc
// wait of an unfinished sequence), and redirected input as one character key
// per byte. Nothing here reads, waits or sleeps; the hosts do that.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

#include "console/host/key_decoder.h"
#include "console/keys.h"

namespace kestrova::console::host {

// Redirected input: one character key per byte, in order.
void AppendByteKeys(std::string_view bytes, std::deque<Key>& keys);

// Milliseconds for a wait (poll() and the page's alike), rounded up so that
// a wait never ends early; 0 for a time already past.
int WaitMillis(std::chrono::steady_clock::duration wait) noexcept;

// The keys typed into a terminal: the decoder, and the time of the last byte
// while the decoder has a quiet limit running from it (a key that leaves
// none costs no clock read).
class TypedKeys {
 public:
  using Clock = std::chrono::steady_clock;

  TypedKeys(bool utf8, std::chrono::milliseconds escWait) noexcept : utf8_(utf8), decoder_(utf8, escWait) {}

  void Feed(std::string_view bytes, std::deque<Key>& keys) {
    decoder_.Feed(bytes, keys);
    if (decoder_.quietLimit()) lastByte_ = Clock::now();
  }

  // Drops a sequence in the making, as when typeahead is discarded.
  void Reset() noexcept { decoder_ = KeyDecoder(utf8_, decoder_.escWait()); }

  const KeyDecoder& decoder() const noexcept { return decoder_; }

 private:
  friend class KeyWait;

  bool utf8_;
  KeyDecoder decoder_;
  Clock::time_point lastByte_{};
};

// One wait for keys, as Host::ReadKeys makes it: `timeout` zero only looks,
// negative has no limit. Each round the host asks Next, which settles a
// sequence the quiet has ended and says whether the read is over or how
// long the host may wait for more input; the host then waits that long (or
// not at all while it reads on after a read that filled its buffer) and
// feeds what came. The clock is read only while a time limit runs, the
// caller's or the decoder's.
class KeyWait {
 public:
  using Clock = std::chrono::steady_clock;

  KeyWait(std::chrono::milliseconds timeout, std::size_t keysBefore);

  // Empty when the read is over: keys have come and nothing more is being
  // read, or the time is up. Otherwise the longest wait for input in
  // milliseconds: 0 to look without waiting, -1 for no limit.
  std::optional<int> Next(TypedKeys& typed, std::deque<Key>& keys, bool readingOn);

  // A wait that ran out with nothing read: the read is over for a look, and
  // for a read on that has keys to hand over.
  bool OverWhenNothingCame(const std::deque<Key>& keys, bool readingOn) const noexcept {
    return timeout_.count() == 0 || (readingOn && keys.size() > before_);
  }

 private:
  std::chrono::milliseconds timeout_;
  Clock::time_point deadline_;
  std::size_t before_;
};

}  // namespace kestrova::console::host
