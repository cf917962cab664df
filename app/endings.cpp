#include "app/endings.h"

#include <unistd.h>

#include <cerrno>

namespace kestrova::app {

bool WriteAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int EndWith(console::Ending ending, std::string_view detail) noexcept {
  const console::EndingRule& rule = console::RuleOf(ending);
  if (rule.said == console::Said::kOnStandardError) {
    // Nowhere to say it when standard error fails too: the status still tells.
    console::SayMessage(rule.message, {detail}, [](std::string_view piece) { (void)WriteAll(STDERR_FILENO, piece); });
  }
  return rule.status;
}

int EndOnFault(const console::HostFault& fault) noexcept {
  const console::FaultEnding ending = console::EndingFor(fault);
  return EndWith(ending.ending, ending.reason);
}

}  // namespace kestrova::app
