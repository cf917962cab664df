// How the program ends outside the console's own endings: the command line,
// and what the host reports it cannot carry on from.
#pragma once

#include <string_view>

#include "console/endings.h"
#include "console/host.h"

namespace kestrova::app {

// Says the ending's message on standard error ("{}" filled with `detail`)
// and gives its status.
int EndWith(console::Ending ending, std::string_view detail = {}) noexcept;

// The ending for what the host met, said, with its status. The terminal has
// been given back by then.
int EndOnFault(const console::HostFault& fault) noexcept;

}  // namespace kestrova::app
