// InputText: prompted entry with the text rule as its converter.
#include "console/line_entry.h"

namespace kestrova::console {

std::optional<std::string> TextRule(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::string();
  line.remove_prefix(start);
  if (line.front() == '"') {
    line.remove_prefix(1);
    const std::size_t close = line.find('"');
    if (close != std::string_view::npos &&
        line.find_first_not_of(' ', close + 1) != std::string_view::npos) {
      return std::nullopt;
    }
    return std::string(line.substr(0, close));
  }
  // Exactly one answer is expected: a comma means more than one.
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(line.substr(0, line.find_last_not_of(' ') + 1));
}

void Console::InputText(std::string_view prompt, std::string& answer, Where where) {
  answer = PromptedEntry(*this, prompt, TextRule, "is not one answer", where);
}

}  // namespace kestrova::console
