/*
 * Buffers the host's keys and hands them out oldest first. Reads go through Fetch, which puts new
 * keys behind the unread ones; taking a key just advances next_. Once the input has ended, Fetch
 * does nothing and only buffered keys remain.
 */
#include "console/keyboard.h"

#include <algorithm>

#include "console/errors.h"

namespace kestrova::console {

bool InputEnded(InputStatus status) {
  switch (status) {
    case InputStatus::kOk:
      return false;
    case InputStatus::kEndOfInput:
      return true;
    case InputStatus::kTerminalLost:
      throw ProgramEnd{RuleOf(Ending::kTerminalLost).status};
  }
  return false;
}

void Keyboard::Fetch(std::chrono::milliseconds timeout) {
  if (ended_) return;
  if (timeout.count() != 0) host_.Present(screen_);
  arrived_.clear();
  const InputStatus status = host_.ReadKeys(arrived_, timeout);
  const std::size_t kept = keys_.size() - next_;
  // Must come before the resize, which can shrink the vector: with 5 keys, next_ at 3 and 1
  // arriving, the new size 3 would cut off both unread keys.
  std::copy(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(), keys_.begin());
  keys_.resize(kept + arrived_.size());
  std::copy(arrived_.begin(), arrived_.end(), keys_.data() + kept);
  next_ = 0;
  // Checked after the keys are stored, so those delivered along with the end can still be taken.
  if (InputEnded(status)) ended_ = true;
}

bool Keyboard::FetchWaiting() {
  Fetch(std::chrono::milliseconds(0));
  return !Empty();
}

std::optional<Key> Keyboard::TakeKey() {
  if (!KeyWaiting()) return std::nullopt;
  return keys_[next_++];
}

std::optional<Key> Keyboard::WaitForKey() {
  while (Empty() && !ended_) Fetch(std::chrono::milliseconds(-1));
  if (Empty()) return std::nullopt;
  return keys_[next_++];
}

void Keyboard::Idle() {
  if (Empty()) Fetch(std::chrono::milliseconds(-1));
}

void Keyboard::DiscardAll() {
  host_.DiscardTypeahead();
  next_ = keys_.size();
  // The terminal may still hold the tail of a key sequence: take it in and drop it.
  Fetch(std::chrono::milliseconds(0));
  next_ = keys_.size();
}

}  // namespace kestrova::console
