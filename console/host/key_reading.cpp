/*
 * Turns redirected bytes into keys and works out how long a host may wait for more. Each round,
 * KeyWait::Next first lets the decoder settle what the quiet has ended, then checks for new keys
 * and the deadline, and last gives the shorter of the two limits.
 */
#include "console/host/key_reading.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kestrova::console::host {

void AppendByteKeys(std::string_view bytes, std::deque<Key>& keys) {
  // Without the cast, a byte such as 0xE9 would be negative where char is signed.
  for (const char byte : bytes) keys.push_back(Key::Char(static_cast<std::uint8_t>(byte)));
}

int WaitMillis(std::chrono::steady_clock::duration wait) noexcept {
  if (wait <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::min<decltype(millis)>(millis, INT_MAX));
}

KeyWait::KeyWait(std::chrono::milliseconds timeout, std::size_t keysBefore)
    : timeout_(timeout),
      deadline_(timeout.count() > 0 ? Clock::now() + timeout : Clock::time_point{}),
      before_(keysBefore) {}

[[gnu::hot]] std::optional<int> KeyWait::Next(TypedKeys& typed, std::deque<Key>& keys, bool readingOn) {
  const bool timed = timeout_.count() > 0;
  const bool quietLimited = typed.decoder_.quietLimit().has_value();
  const auto now = timed || quietLimited ? Clock::now() : Clock::time_point{};
  if (quietLimited) {
    const auto quiet = now - typed.lastByte_;
    // Comes before the key count, so a lone Esc settled here can end the read this round.
    if (quiet >= *typed.decoder_.quietLimit()) typed.decoder_.Quiet(quiet, keys);
  }
  if (keys.size() > before_ && !readingOn) return std::nullopt;
  if (timed && now >= deadline_) return std::nullopt;

  int millis = timeout_.count() == 0 || readingOn ? 0 : timed ? WaitMillis(deadline_ - now) : -1;
  // Quiet() only ever ends a limit, so one running now ran before it, and `now` was read.
  if (const auto limit = typed.decoder_.quietLimit(); limit && millis != 0) {
    const int quietMillis = WaitMillis(typed.lastByte_ + *limit - now);
    // No limit is -1, which std::min would pick. With 100 ms to the deadline and 15 of the Esc
    // wait left, the result is 15.
    millis = millis < 0 ? quietMillis : std::min(millis, quietMillis);
  }
  return millis;
}

}  // namespace kestrova::console::host
