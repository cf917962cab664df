#include "console/number_text.h"

#include <cstdio>

namespace kestrova::console {

// Placeholder until the exact conversion lands.
NumberText FormatFigure(float figure) noexcept {
  NumberText text;
  const int n = std::snprintf(text.chars.data(), text.chars.size(), "% .7G", static_cast<double>(figure));
  text.length = static_cast<std::uint8_t>(n < 0 ? 0 : (n > 12 ? 12 : n));
  return text;
}

}  // namespace kestrova::console
