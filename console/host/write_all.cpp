/*
 * Repeats write on the unwritten remainder of a text, sleeping in poll whenever a non-blocking
 * descriptor is full.
 */
#include "console/host/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace kestrova::console::host {
namespace {

// Waits until `fd` takes more output.
void AwaitOutput(int fd) noexcept {
  // The result is ignored: if a signal ends the wait early, the caller simply tries its write
  // again.
  pollfd ready{fd, POLLOUT, 0};
  ::poll(&ready, 1, -1);
}

}  // namespace

[[gnu::hot]] bool WriteAll(int fd, std::string_view bytes, const volatile sig_atomic_t* stop) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      AwaitOutput(fd);
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
    // Interrupted writes and waits reach this too, so bytes may remain despite true.
    if (stop != nullptr && *stop != 0) return true;
  }
  return true;
}

}  // namespace kestrova::console::host
