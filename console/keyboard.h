// The keyboard buffer: keys wait here, oldest first, until key polling or line
// entry takes them. It is filled from the host: keys from the terminal, or
// the bytes of redirected standard input as they were read, each of which is
// one character key.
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
    while (taken < room && !Empty() && wanted(At(next_))) {
      out[taken++] = static_cast<char>(At(next_++).code);
      lastWasCarriageReturn_ = false;
    }
    return taken;
  }

  // Redirected input only: when the buffer holds a whole line (at most
  // `room` characters whose `typed` entry is true, then CR or LF), takes it
  // with its line end and returns its characters; otherwise takes nothing
  // and returns nothing. The characters stay where they were read, so the
  // view lasts until the buffer is next filled (by any call here that may
  // read). The LF of a CR LF pair before the line is dropped as TakeKey
  // drops it. `typed` is never true for CR or LF.
  std::optional<std::string_view> TakeLine(const std::array<bool, 256>& typed, std::size_t room) noexcept {
    if (!redirected_) return std::nullopt;
    const char* from = bytes_.data() + next_;
    const char* const last = bytes_.data() + bytes_.size();
    if (from != last && lastWasCarriageReturn_ && *from == '\n') ++from;
    const char* end = from;
    while (end != last && typed[static_cast<std::uint8_t>(*end)]) ++end;
    if (end == last || static_cast<std::size_t>(end - from) > room || (*end != '\r' && *end != '\n')) {
      return std::nullopt;
    }
    lastWasCarriageReturn_ = *end == '\r';
    next_ = static_cast<std::size_t>(end + 1 - bytes_.data());
    return std::string_view(from, static_cast<std::size_t>(end - from));
  }

  // Where line entry keeps a line it built key by key, so that the lines it
  // hands back are all held here: those taken whole stay in the buffer.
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

  InputStatus FetchKeys(std::chrono::milliseconds timeout);
  InputStatus FetchBytes(std::chrono::milliseconds timeout);

  std::size_t Held() const noexcept { return redirected_ ? bytes_.size() : keys_.size(); }
  bool Empty() const noexcept { return next_ == Held(); }
  Key At(std::size_t i) const noexcept {
    return redirected_ ? Key::Char(static_cast<std::uint8_t>(bytes_[i])) : keys_[i];
  }

  // Takes the oldest key from a buffer that is not empty; the LF of a
  // redirected CR LF pair gives none.
  std::optional<Key> PopFront() {
    const Key key = At(next_++);
    const bool secondHalfOfLineEnd = redirected_ && lastWasCarriageReturn_ && key.IsChar('\n');
    lastWasCarriageReturn_ = key.IsChar('\r');
    if (secondHalfOfLineEnd) return std::nullopt;
    return key;
  }

  Host& host_;
  const Screen& screen_;
  const bool redirected_;  // standard input is not the terminal
  // The waiting keys are, from next_ on, keys_ from the terminal or bytes_
  // of redirected input (the other stays empty). Keys are fetched only when
  // none wait, so the array starts over at each fetch.
  std::vector<Key> keys_;
  std::vector<char> bytes_;
  std::size_t next_ = 0;
  std::deque<Key> arrived_;  // what the host delivers keys into, kept for its room
  std::string editedLine_;
  bool ended_ = false;
  bool lastWasCarriageReturn_ = false;
};

}  // namespace kestrova::console
