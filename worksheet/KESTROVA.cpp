#include "worksheet/modules.h"

namespace kestrova::worksheet {

void KESTROVA(console::Console& console) {
  console.ClearScreen();
  console.EndProgram();
}

}  // namespace kestrova::worksheet
