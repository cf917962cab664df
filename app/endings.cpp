#include "app/endings.h"

#include <unistd.h>

#include <algorithm>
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

}  // namespace

bool WriteAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int EndWith(Ending ending, std::string_view detail) noexcept {
  const console::EndingRule& rule = console::RuleOf(ending);
  if (rule.said == console::Said::kOnStandardError) {
    // Nowhere to say it when standard error fails too: the status still tells.
    console::SayMessage(rule.message, {detail}, [](std::string_view piece) { (void)WriteAll(STDERR_FILENO, piece); });
  }
  return rule.status;
}

int EndOnFault(const HostFault& fault) noexcept {
  const auto* row = std::find_if(kFaultEndings.begin(), kFaultEndings.end(),
                                 [&fault](const auto& pair) { return pair.first == fault.kind; });
  const Ending ending = row != kFaultEndings.end() ? row->second : Ending::kOutputFailed;
  return EndWith(ending, fault.error != 0 ? std::strerror(fault.error) : "");
}

}  // namespace kestrova::app
