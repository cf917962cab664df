// The keyboard buffer: keys wait here, oldest first, until key polling or line
// entry takes them. It is filled from the host.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "console/host.h"
#include "console/keys.h"

namespace kestrova::console {

class Keyboard {
 public:
  Keyboard(Host& host, const Screen& screen)
      : host_(host), screen_(screen), redirected_(!host.stdinIsTerminal()) {}

  // True when a key is waiting; takes in whatever input is ready, without waiting.
  bool KeyWaiting() { return !Empty() || FetchWaiting(); }

  // True when a key is already in the buffer; looks for no more. The host
  // delivers everything that has arrived together, so right after a key
  // was taken this is what more is waiting, without a system call.
  bool KeyInHand() const noexcept { return !Empty(); }

  // The oldest waiting key, without waiting. In redirected input a CR LF line
  // end is one key, the CR: files of answers may be written either way.
  std::optional<Key> TakeKey();

  // The oldest key, waiting as long as it takes (the display is brought up to
  // date first). Empty only when redirected standard input has ended.
  std::optional<Key> WaitKey() {
    if (!Empty()) {
      if (const std::optional<Key> key = PopFront()) return key;  // the common case, without a call
    }
    return WaitForKey();
  }

  // Takes waiting keys, oldest first, while `wanted` accepts them and `room`
  // lasts, and puts their character codes at `out`; returns how many. Without
  // waiting or reading. `wanted` accepts character keys only, never CR or LF.
  template <class Wanted>
  std::size_t TakeCharsWhile(Wanted wanted, char* out, std::size_t room) {
    std::size_t taken = 0;
    while (taken < room && !Empty() && wanted(keys_[next_])) {
      out[taken++] = static_cast<char>(keys_[next_++].code);
      lastWasCarriageReturn_ = false;
    }
    return taken;
  }

  // Redirected input only: when the buffer holds a whole line (at most
  // `room` keys that `wanted` accepts, then CR or LF), takes it with its line
  // end, puts the character codes at `out` and returns how many; otherwise
  // takes nothing and returns nothing. The LF of a CR LF pair before it is
  // dropped as TakeKey drops it. `wanted` accepts character keys only, never
  // CR or LF.
  template <class Wanted>
  std::optional<std::size_t> TakeLine(Wanted wanted, char* out, std::size_t room) {
    if (!redirected_) return std::nullopt;
    const Key* from = keys_.data() + next_;
    const Key* const last = keys_.data() + keys_.size();
    if (from != last && lastWasCarriageReturn_ && from->IsChar('\n')) ++from;
    const Key* const limit = from + std::min(room, static_cast<std::size_t>(last - from));
    const Key* end = from;
    for (char* to = out; end != limit && wanted(*end); ++end) *to++ = static_cast<char>(end->code);
    if (end == last || !(end->IsChar('\r') || end->IsChar('\n'))) return std::nullopt;
    lastWasCarriageReturn_ = end->IsChar('\r');
    next_ = static_cast<std::size_t>(end + 1 - keys_.data());
    return static_cast<std::size_t>(end - from);
  }

  // Waits for input to arrive, sleeping in the kernel with no time limit: the
  // idle step of a polling loop. The display is brought up to date first.
  void Idle();

  // Empties the buffer, including what the host has not delivered yet.
  void DiscardAll();

 private:
  void Fetch(std::chrono::milliseconds timeout);
  bool FetchWaiting();
  std::optional<Key> WaitForKey();

  bool Empty() const noexcept { return next_ == keys_.size(); }

  // Takes the oldest key from a buffer that is not empty; the LF of a
  // redirected CR LF pair gives none.
  std::optional<Key> PopFront() {
    const Key key = keys_[next_++];
    const bool secondHalfOfLineEnd = redirected_ && lastWasCarriageReturn_ && key.IsChar('\n');
    lastWasCarriageReturn_ = key.IsChar('\r');
    if (secondHalfOfLineEnd) return std::nullopt;
    return key;
  }

  Host& host_;
  const Screen& screen_;
  const bool redirected_;  // standard input is not the terminal
  // The waiting keys are keys_ from next_ on. Keys are fetched only when
  // none wait, so the array starts over at each fetch.
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  std::deque<Key> arrived_;  // what the host delivers into, kept for its room
  bool ended_ = false;
  bool lastWasCarriageReturn_ = false;
};

}  // namespace kestrova::console
