#include "console/host/terminal_record.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "console/host/signals.h"

namespace kestrova::console::host {
namespace {

void WriteRestore(const TerminalRecord& record) noexcept {
  const auto slot = static_cast<std::size_t>(record.restoreSlot);
  // Pairs with the fence in PublishRestoreBytes: the bytes of the slot
  // read here are those written before it was published.
  std::atomic_signal_fence(std::memory_order_acquire);
  if (record.display.writeFd < 0 || record.restoreLength[slot] == 0) return;
  std::atomic<std::size_t> done{0};
  (void)WriteWhole(record.display, {record.restore[slot].data(), record.restoreLength[slot]}, done,
                   kEndingPatienceMillis);
}

}  // namespace

void Take(TerminalRecord& record) noexcept {
  const SignalBlock block;
  SetRawModes(record.modes);
  record.state = TerminalRecord::kTaken;
}

void Release(TerminalRecord& record) noexcept {
  const SignalBlock block;
  GiveBack(record, TerminalRecord::kReleased);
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

void GiveBack(TerminalRecord& record, int next) noexcept {
  if (record.state != TerminalRecord::kTaken) return;
  record.state = next;
  WriteRestore(record);
  SetFoundModes(record.modes);
}

// After a stop: raw mode again, and a full repaint by the next ReadKeys.
void TakeAgain(TerminalRecord& record) noexcept {
  if (record.state == TerminalRecord::kReleased) return;
  record.state = TerminalRecord::kTaken;
  SetRawModes(record.modes);
  record.continued = 1;
  Wake(record);
}

void Wake(const TerminalRecord& record) noexcept {
  if (record.wakeFd < 0) return;
  const char byte = 0;
  (void)!::write(record.wakeFd, &byte, 1);
}

}  // namespace kestrova::console::host
