#include "console/console.h"

namespace kestrova::console {

// Placeholders until line entry lands.
void Console::InputText(std::string_view prompt, std::string& answer, Where) {
  WriteText(prompt);
  answer.clear();
  NewLine();
}

void Console::InputNumber(std::string_view prompt, float& figure, Where) {
  WriteText(prompt);
  figure = 0;
  NewLine();
}

}  // namespace kestrova::console
