/*
 * Turns a host fault into its ending and reason.
 */
#include "console/endings.h"

#include <cstddef>
#include <cstring>

namespace kestrova::console {

FaultEnding EndingFor(const HostFault& fault) noexcept {
  // The reason views strerror's own text, which a later call may overwrite.
  return {kFaultEndings[static_cast<std::size_t>(fault.kind)], fault.error != 0 ? std::strerror(fault.error) : ""};
}

}  // namespace kestrova::console
