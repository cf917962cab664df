#include "console/endings.h"

namespace kestrova::console {

std::string ComposeMessage(std::string_view message, std::initializer_list<std::string_view> parts) {
  std::string text;
  SayMessage(message, parts, [&text](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace kestrova::console
