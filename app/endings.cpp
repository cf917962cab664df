#include "app/endings.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kestrova::app {
namespace {

using console::Ending;
using console::HostFault;

constexpr std::array<std::pair<HostFault::Kind, Ending>, 3> kFaultEndings = {{
    {HostFault::Kind::kNoControlSequences, Ending::kNoControlSequences},
    {HostFault::Kind::kOutputFailed, Ending::kOutputFailed},
    {HostFault::Kind::kInputFailed, Ending::kInputFailed},
}};

void WriteAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere to say it
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int EndWith(Ending ending, std::string_view detail) noexcept {
  const console::EndingRule& rule = console::RuleOf(ending);
  if (rule.said == console::Said::kOnStandardError) {
    console::SayMessage(rule.message, {detail}, [](std::string_view piece) { WriteAll(STDERR_FILENO, piece); });
  }
  return rule.status;
}

int EndOnFault(const HostFault& fault) noexcept {
  for (const auto& [kind, ending] : kFaultEndings) {
    if (kind == fault.kind) return EndWith(ending, fault.error != 0 ? std::strerror(fault.error) : "");
  }
  return EndWith(Ending::kOutputFailed, "");
}

}  // namespace kestrova::app
