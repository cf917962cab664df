/*
 * Maps a host fault to its ending and the system's reason text.
 */
#include "console/endings.h"

#include <algorithm>
#include <cstring>

namespace kestrova::console {

FaultEnding EndingFor(const HostFault& fault) noexcept {
  const auto* row = std::find_if(kEndings.begin(), kEndings.end(),
                                 [&fault](const EndingRule& rule) { return rule.fault == fault.kind; });
  const Ending ending = row != kEndings.end() ? row->ending : Ending::kOutputFailed;
  // The reason borrows strerror's text, which a later strerror call may overwrite.
  return {ending, fault.error != 0 ? std::strerror(fault.error) : ""};
}

}  // namespace kestrova::console
