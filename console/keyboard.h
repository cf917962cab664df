// The keyboard buffer: keys wait here, oldest first, until key polling or line
// entry takes them. It is filled from the host.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include "console/host.h"
#include "console/keys.h"

namespace kestrova::console {

class Keyboard {
 public:
  Keyboard(Host& host, const Screen& screen)
      : host_(host), screen_(screen), redirected_(!host.stdinIsTerminal()) {}

  // True when a key is waiting; takes in whatever input is ready, without waiting.
  bool KeyWaiting() { return !keys_.empty() || FetchWaiting(); }

  // The oldest waiting key, without waiting. In redirected input a CR LF line
  // end is one key, the CR: files of answers may be written either way.
  std::optional<Key> TakeKey();

  // The oldest key, waiting as long as it takes (the display is brought up to
  // date first). Empty only when redirected standard input has ended.
  std::optional<Key> WaitKey() {
    if (!keys_.empty()) {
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
    while (taken < room && !keys_.empty() && wanted(keys_.front())) {
      out[taken++] = static_cast<char>(keys_.front().code);
      keys_.pop_front();
      lastWasCarriageReturn_ = false;
    }
    return taken;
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

  // Takes the oldest key from a buffer that is not empty; the LF of a
  // redirected CR LF pair gives none.
  std::optional<Key> PopFront() {
    const Key key = keys_.front();
    keys_.pop_front();
    const bool secondHalfOfLineEnd = redirected_ && lastWasCarriageReturn_ && key.IsChar('\n');
    lastWasCarriageReturn_ = key.IsChar('\r');
    if (secondHalfOfLineEnd) return std::nullopt;
    return key;
  }

  Host& host_;
  const Screen& screen_;
  const bool redirected_;  // standard input is not the terminal
  std::deque<Key> keys_;
  bool ended_ = false;
  bool lastWasCarriageReturn_ = false;
};

}  // namespace kestrova::console
