#include "console/host/standard_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include "console/host/signals.h"
#include "console/host/terminal_record.h"
#include "console/host/write_all.h"

namespace kestrova::console::host {

bool SameTerminal(int fd, int other) noexcept {
  if (fd < 0 || other < 0 || ::isatty(fd) != 1 || ::isatty(other) != 1) return false;
  struct stat first {};
  struct stat second {};
  if (::fstat(fd, &first) != 0 || ::fstat(other, &second) != 0) return false;
  return first.st_rdev == second.st_rdev;
}

StandardError::StandardError(int fd, int displayFd, TerminalRecord* record) noexcept
    : fd_(fd), hold_(SameTerminal(fd, displayFd)), record_(record) {}

void StandardError::Write(std::string_view line) {
  if (hold_) {
    // Held off while the text may move, so a handler sees it whole.
    const SignalBlock block;
    held_ += line;
    Publish();
    return;
  }
  // Nowhere to say it when standard error fails: the status still tells.
  (void)WriteAll(fd_, line);
}

void StandardError::Publish() noexcept {
  if (record_ == nullptr) return;
  record_->heldErrors = held_.data();
  record_->heldErrorsLength = held_.size();
}

void StandardError::WriteHeld() noexcept {
  if (held_.empty()) return;
  {
    // From here the lines are this call's to write, not a handler's.
    const SignalBlock block;
    if (record_ != nullptr) record_->heldErrorsLength = 0;
  }
  (void)WriteAll(fd_, held_);
  held_.clear();
}

}  // namespace kestrova::console::host
