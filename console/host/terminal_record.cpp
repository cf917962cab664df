#include "console/host/terminal_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <cstring>

#include "console/host/signals.h"

namespace kestrova::console::host {
namespace {

// The rest of the restore, from what is out already.
void WriteRestore(TerminalRecord& record, int patienceMillis) noexcept {
  const auto slot = static_cast<std::size_t>(record.restoreSlot);
  // Pairs with the fence in PublishRestoreBytes: the bytes of the slot
  // read here are those written before it was published.
  std::atomic_signal_fence(std::memory_order_acquire);
  if (record.display.writeFd < 0 || record.restoreLength[slot] == 0) return;
  (void)WriteWhole(record.display, {record.restore[slot].data(), record.restoreLength[slot]}, record.restoreDone,
                   patienceMillis);
}

}  // namespace

void Take(TerminalRecord& record) noexcept {
  const SignalBlock block;
  SetRawModes(record.modes);
  record.state = TerminalRecord::kTaken;
}

void Release(TerminalRecord& record, int patienceMillis) noexcept {
  {
    const SignalBlock block;
    if (record.state != TerminalRecord::kTaken) return;
    record.state = TerminalRecord::kReleasing;
    record.restoreDone.store(0);
  }
  WriteRestore(record, patienceMillis);  // each step with the handlers held, the waits with them free
  const SignalBlock block;
  if (record.state != TerminalRecord::kReleasing) return;  // a stop meanwhile gave the terminal back
  record.state = TerminalRecord::kReleased;
  SetFoundModes(record.modes);
}

void PublishRestoreBytes(TerminalRecord& record, std::string_view bytes) noexcept {
  const auto idle = static_cast<std::size_t>(1 - record.restoreSlot);
  const std::size_t length = std::min(bytes.size(), record.restore[idle].size());
  std::memcpy(record.restore[idle].data(), bytes.data(), length);
  record.restoreLength[idle] = length;
  // The bytes are in place before a handler can see the slot switched.
  std::atomic_signal_fence(std::memory_order_release);
  record.restoreSlot = static_cast<sig_atomic_t>(idle);
}

// During a release the restore goes on from where it stands, and a stop
// leaves the terminal given back for good: the program is ending.
void GiveBack(TerminalRecord& record, int next) noexcept {
  if (record.state == TerminalRecord::kTaken) {
    record.restoreDone.store(0);
  } else if (record.state == TerminalRecord::kReleasing) {
    next = TerminalRecord::kReleased;
  } else {
    return;
  }
  record.state = next;
  WriteRestore(record, kEndingPatienceMillis);
  SetFoundModes(record.modes);
}

void WriteOutHeldErrors(TerminalRecord& record) noexcept {
  const std::size_t length = record.heldErrorsLength;
  record.heldErrorsLength = 0;
  if (length == 0 || record.display.writeFd < 0) return;
  std::atomic<std::size_t> done{0};
  (void)WriteWhole(record.display, {record.heldErrors, length}, done, kEndingPatienceMillis);
}

// After a stop: raw mode again, and a full repaint by the next ReadKeys.
void TakeAgain(TerminalRecord& record) noexcept {
  if (record.state == TerminalRecord::kReleased || record.state == TerminalRecord::kReleasing) return;
  record.state = TerminalRecord::kTaken;
  SetRawModes(record.modes);
  record.continued = 1;
  Wake(record);
}

void OpenWaitingRead(TerminalRecord& record, int input) noexcept {
  std::array<int, 2> ends{-1, -1};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return;
  ::close(ends[1]);  // with no writer left, the read end is always at its end
  record.readFd = ::fcntl(input, F_DUPFD_CLOEXEC, 0);
  if (record.readFd >= 0) {
    record.endedFd = ends[0];
  } else {
    ::close(ends[0]);
  }
}

void CloseWaitingRead(TerminalRecord& record) noexcept {
  for (int* fd : {&record.readFd, &record.endedFd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// A diverted read's end is taken for the wake, not for a hang-up: the next
// read finds a hang-up again.
[[gnu::hot]] ssize_t ReadWaiting(TerminalRecord& record, int input, char* bytes, std::size_t size) noexcept {
  record.readArmed = 1;
  ssize_t count = -1;
  errno = EINTR;
  // A wake between the caller's last look at these and the arming.
  if (record.resized == 0 && record.continued == 0) count = ::read(record.readFd, bytes, size);
  record.readArmed = 0;
  if (record.readDiverted != 0) {
    const int readError = errno;
    (void)::dup3(input, record.readFd, O_CLOEXEC);
    record.readDiverted = 0;
    errno = count == 0 ? EINTR : readError;
    if (count == 0) count = -1;
  }
  return count;
}

void Wake(TerminalRecord& record) noexcept {
  if (record.readArmed != 0) {
    if (record.readDiverted == 0 && ::dup3(record.endedFd, record.readFd, O_CLOEXEC) == record.readFd) {
      record.readDiverted = 1;
    }
    return;
  }
  if (record.wakeFd < 0) return;
  const char byte = 0;
  (void)!::write(record.wakeFd, &byte, 1);
}

}  // namespace kestrova::console::host
