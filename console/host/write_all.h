// The one loop that writes a whole text to a descriptor, for the display,
// the program's messages and its one-line reports alike.
#pragma once

#include <signal.h>

#include <string_view>

namespace kestrova::console::host {

// Writes all of `bytes` to `fd`. A write cut short by a signal is tried
// again, and a descriptor with no room yet (a pipe, or a tty opened without
// blocking) is waited for. When `stop` is given and becomes non-zero (a
// handler sets it), the loop ends after the write it is in, as if done.
// False when the descriptor takes no more; errno then tells why (unchanged
// when a write took nothing).
bool WriteAll(int fd, std::string_view bytes, const volatile sig_atomic_t* stop = nullptr) noexcept;

}  // namespace kestrova::console::host
