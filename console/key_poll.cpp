#include "console/console.h"

namespace kestrova::console {

// Placeholder until key polling lands.
KeyText Console::PollKey() {
  const auto key = keyboard_.WaitKey();
  if (!key) EndProgram();
  return KeyText{1, {static_cast<char>(key->code), 0}};
}

}  // namespace kestrova::console
