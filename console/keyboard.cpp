#include "console/keyboard.h"

#include "console/errors.h"

namespace kestrova::console {

void Keyboard::Fetch(std::chrono::milliseconds timeout) {
  if (ended_) return;
  if (timeout.count() != 0) host_.Present(screen_);
  switch (host_.ReadKeys(keys_, timeout)) {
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

bool Keyboard::FetchWaiting() {
  Fetch(std::chrono::milliseconds(0));
  return !keys_.empty();
}

std::optional<Key> Keyboard::TakeKey() {
  while (KeyWaiting()) {
    if (const std::optional<Key> key = PopFront()) return key;
  }
  return std::nullopt;
}

std::optional<Key> Keyboard::WaitForKey() {
  for (;;) {
    while (keys_.empty() && !ended_) Fetch(std::chrono::milliseconds(-1));
    if (keys_.empty()) return std::nullopt;
    // The LF of a CR LF pair is no key: the wait goes on behind it.
    if (const std::optional<Key> key = TakeKey()) return key;
  }
}

void Keyboard::Idle() {
  if (keys_.empty()) Fetch(std::chrono::milliseconds(-1));
}

void Keyboard::DiscardAll() {
  // Bytes read ahead from redirected standard input were never typed ahead by
  // anyone; they stay.
  if (redirected_) return;
  host_.DiscardTypeahead();
  keys_.clear();
  // The terminal may still hold the tail of a key sequence: take it in and drop it.
  Fetch(std::chrono::milliseconds(0));
  keys_.clear();
}

}  // namespace kestrova::console
