#include "console/numbers/figure_rule.h"
#include "console/line_entry.h"

namespace kestrova::console {

void Console::InputNumber(std::string_view prompt, float& figure, Where where) {
  figure = PromptedEntry(*this, prompt, FigureRule, "is not a number", where);
}

}  // namespace kestrova::console
