#include "console/host/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "console/host/terminal_record.h"

namespace kestrova::console::host {

bool WriteAll(int fd, std::string_view bytes, const volatile sig_atomic_t* stop) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      AwaitOutput(fd);
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
    if (stop != nullptr && *stop != 0) return true;
  }
  return true;
}

}  // namespace kestrova::console::host
