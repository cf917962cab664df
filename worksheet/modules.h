// The worksheet's modules. Each is a procedure with no result; figures pass by
// reference and are only read by the callee.
#pragma once

#include "console/console.h"

namespace kestrova::worksheet {

void KESTROVA(console::Console& console);

}  // namespace kestrova::worksheet
