// The keyboard buffer: keys typed on the terminal wait here, oldest first,
// until key polling or line entry takes them. Redirected standard input has
// a reader of its own (redirected_reader.h).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/keys.h"

namespace kestrova::console {

// Whether a read that gave `status` found the input at its end. A terminal
// lost ends the program at once: nobody is left to answer, so there is no
// report and no pause. For the keyboard and the redirected reader alike.
bool InputEnded(InputStatus status);

class Keyboard {
 public:
  Keyboard(Host& host, const Screen& screen) : host_(host), screen_(screen) {}

  // True when a key is waiting; takes in whatever input is ready, without waiting.
  bool KeyWaiting() { return !Empty() || FetchWaiting(); }

  // True when a key is already in the buffer; looks for no more. The host
  // delivers everything that has arrived together, so right after a key
  // was taken this is what more is waiting, without a system call.
  bool KeyInHand() const noexcept { return !Empty(); }

  // The oldest waiting key, without waiting.
  std::optional<Key> TakeKey();

  // The oldest key, waiting as long as it takes (the display is brought up to
  // date first). Empty only when the host reports the end of its input.
  std::optional<Key> WaitKey() {
    if (!Empty()) return keys_[next_++];  // the common case, without a call
    return WaitForKey();
  }

  // Takes waiting keys, oldest first, while `wanted` accepts them and `room`
  // lasts, and puts their character codes at `out`; returns how many. Without
  // waiting or reading. `wanted` accepts character keys only, never CR or LF.
  template <class Wanted>
  std::size_t TakeCharsWhile(Wanted wanted, char* out, std::size_t room) {
    std::size_t taken = 0;
    while (taken < room && !Empty() && wanted(keys_[next_])) out[taken++] = static_cast<char>(keys_[next_++].code);
    return taken;
  }

  // Where line entry keeps the line it hands back.
  std::string& editedLine() noexcept { return editedLine_; }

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

  Host& host_;
  const Screen& screen_;
  // The waiting keys are keys_ from next_ on.
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  std::deque<Key> arrived_;  // what the host delivers keys into, kept for its room
  std::string editedLine_;
  bool ended_ = false;
};

}  // namespace kestrova::console
