#include "console/endings.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/host.h"

namespace kestrova::console {
namespace {

constexpr std::array<std::pair<HostFault::Kind, Ending>, 3> kFaultEndings = {{
    {HostFault::Kind::kNoControlSequences, Ending::kNoControlSequences},
    {HostFault::Kind::kOutputFailed, Ending::kOutputFailed},
    {HostFault::Kind::kInputFailed, Ending::kInputFailed},
}};

}  // namespace

std::string ComposeMessage(std::string_view message, std::initializer_list<std::string_view> parts) {
  std::string text;
  SayMessage(message, parts, [&text](std::string_view piece) { text += piece; });
  return text;
}

FaultEnding EndingFor(const HostFault& fault) noexcept {
  const auto* row = std::find_if(kFaultEndings.begin(), kFaultEndings.end(),
                                 [&fault](const auto& pair) { return pair.first == fault.kind; });
  const Ending ending = row != kFaultEndings.end() ? row->second : Ending::kOutputFailed;
  return {ending, fault.error != 0 ? std::strerror(fault.error) : ""};
}

}  // namespace kestrova::console
