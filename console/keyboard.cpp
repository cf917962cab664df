#include "console/keyboard.h"

#include <algorithm>

#include "console/errors.h"

namespace kestrova::console {

void Keyboard::Fetch(std::chrono::milliseconds timeout) {
  if (ended_) return;
  if (timeout.count() != 0) host_.Present(screen_);
  switch (redirected_ ? FetchBytes(timeout) : FetchKeys(timeout)) {
    case InputStatus::kOk:
      break;
    case InputStatus::kEndOfInput:
      ended_ = true;
      break;
    case InputStatus::kTerminalLost:
      // Nobody is left to answer: end at once, without a report or pause.
      throw ProgramEnd{RuleOf(Ending::kTerminalLost).status};
  }
}

InputStatus Keyboard::FetchKeys(std::chrono::milliseconds timeout) {
  arrived_.clear();
  const InputStatus status = host_.ReadKeys(arrived_, timeout);
  const std::size_t kept = keys_.size() - next_;
  std::copy(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(), keys_.begin());
  keys_.resize(kept + arrived_.size());
  std::copy(arrived_.begin(), arrived_.end(), keys_.data() + kept);
  next_ = 0;
  return status;
}

// The host appends what it reads straight after the bytes still waiting.
InputStatus Keyboard::FetchBytes(std::chrono::milliseconds timeout) {
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
  return host_.ReadBytes(bytes_, timeout);
}

bool Keyboard::FetchWaiting() {
  Fetch(std::chrono::milliseconds(0));
  return !Empty();
}

std::optional<Key> Keyboard::TakeKey() {
  while (KeyWaiting()) {
    if (const std::optional<Key> key = PopFront()) return key;
  }
  return std::nullopt;
}

std::optional<Key> Keyboard::WaitForKey() {
  for (;;) {
    while (Empty() && !ended_) Fetch(std::chrono::milliseconds(-1));
    if (Empty()) return std::nullopt;
    // The LF of a CR LF pair is no key: the wait goes on behind it.
    if (const std::optional<Key> key = TakeKey()) return key;
  }
}

void Keyboard::Idle() {
  if (Empty()) Fetch(std::chrono::milliseconds(-1));
}

void Keyboard::DiscardAll() {
  // Bytes read ahead from redirected standard input were never typed ahead by
  // anyone; they stay.
  if (redirected_) return;
  host_.DiscardTypeahead();
  next_ = Held();
  // The terminal may still hold the tail of a key sequence: take it in and drop it.
  Fetch(std::chrono::milliseconds(0));
  next_ = Held();
}

}  // namespace kestrova::console
