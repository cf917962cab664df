// The terminal host's waiting read: keys typed on the tty, through the key
// decoder with the shared wait rule (key_reading.h), and redirected standard
// input, read in large pieces. Signals and resizes wake a wait through the
// self-pipe, or through the waiting read's own descriptor
// (terminal_record.h).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "console/host/tty_host_state.h"

namespace kestrova::console::host {
namespace {

// Redirected input is read in large pieces, so that a batch run makes few
// system calls.
constexpr std::size_t kRedirectedReadSize = 64 * 1024;

}  // namespace

Ready TtyHost::State::Wait(int millis) {
  std::array<pollfd, 2> fds{pollfd{options.input, POLLIN, 0}, pollfd{wakeRead, POLLIN, 0}};
  const nfds_t count = wakeRead >= 0 ? 2 : 1;
  const int result = ::poll(fds.data(), count, millis);
  if (result < 0) return errno == EINTR ? Ready::kInterrupted : Ready::kFailed;
  if (result == 0) return Ready::kTimeout;
  if (count == 2 && fds[1].revents != 0) {
    std::array<char, 64> drain{};
    while (::read(wakeRead, drain.data(), drain.size()) > 0) {
    }
    return Ready::kWake;
  }
  return Ready::kInput;
}

[[gnu::hot]] void TtyHost::State::TakeTyped(ssize_t count, const char* bytes, std::size_t size,
                                            std::deque<Key>& keys, bool& readOn) {
  readOn = false;
  if (count > 0) {
    typed->Feed({bytes, static_cast<std::size_t>(count)}, keys);
    readOn = static_cast<std::size_t>(count) == size;
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    lost = true;  // hung up, or end of file on the tty
  }
}

// One read of typed bytes after a wait of at most `millis` (-1: no limit).
// False when the wait ran out with nothing read.
[[gnu::hot]] bool TtyHost::State::ReadTyped(int millis, std::deque<Key>& keys, bool& readOn) {
  std::array<char, 512> bytes;
  if (millis < 0 && record.readFd >= 0 && readWaits) {
    const ssize_t count = ReadWaiting(record, options.input, bytes.data(), bytes.size());
    if (count < 0 && errno == EAGAIN) readWaits = false;  // it returned at once: poll from now on
    TakeTyped(count, bytes.data(), bytes.size(), keys, readOn);
    return true;
  }
  switch (Wait(millis)) {
    case Ready::kInput:
      TakeTyped(::read(options.input, bytes.data(), bytes.size()), bytes.data(), bytes.size(), keys, readOn);
      return true;
    case Ready::kTimeout:
      return false;
    case Ready::kFailed:
      lost = true;
      return true;
    case Ready::kWake:
    case Ready::kInterrupted:
      return true;
  }
  return true;
}

[[gnu::hot]] InputStatus TtyHost::State::ReadTerminal(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  KeyWait wait(timeout, keys.size());
  // After a read that filled its buffer more may have arrived with it (a
  // long paste): read on, without waiting, before the keys are handed over.
  bool readOn = false;
  for (;;) {
    HandleWakeups();
    if (lost) return InputStatus::kTerminalLost;
    const std::optional<int> millis = wait.Next(*typed, keys, readOn);
    if (!millis) return InputStatus::kOk;
    if (!ReadTyped(*millis, keys, readOn)) {
      if (wait.OverWhenNothingCame(keys, readOn)) return InputStatus::kOk;
      readOn = false;
    }
  }
}

// Appends what one read gives, read straight into the end of `bytes`.
InputStatus TtyHost::State::ReadRedirected(std::vector<char>& bytes, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    HandleWakeups();
    if (lost) return InputStatus::kTerminalLost;
    if (inputEnded) return InputStatus::kEndOfInput;
    const auto now = Clock::now();
    if (timeout.count() > 0 && now >= deadline) return InputStatus::kOk;
    const int millis = timeout.count() == 0 ? 0 : timeout.count() < 0 ? -1 : WaitMillis(deadline - now);
    switch (Wait(millis)) {
      case Ready::kInput: {
        const std::size_t at = bytes.size();
        bytes.resize(at + kRedirectedReadSize);
        const ssize_t count = ::read(options.input, bytes.data() + at, kRedirectedReadSize);
        bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        if (count > 0) return InputStatus::kOk;
        if (count == 0) inputEnded = true;
        if (count < 0 && errno != EINTR && errno != EAGAIN) throw HostFault{HostFault::Kind::kInputFailed, errno};
        break;
      }
      case Ready::kTimeout:
        if (timeout.count() == 0) return InputStatus::kOk;
        break;
      case Ready::kFailed:
        inputEnded = true;
        break;
      case Ready::kWake:
      case Ready::kInterrupted:
        break;
    }
  }
}

}  // namespace kestrova::console::host
