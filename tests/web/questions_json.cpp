// Writes the worksheet's questions, from the product's own table, as JSON on
// standard output, for the page's tests in the browser (browser.mjs): the
// prompt line's place, and each question's prompt, check and echo place.
#include <cstdio>
#include <string>
#include <string_view>

#include "worksheet/questions.h"

namespace {

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

int main() {
  using namespace kestrova::worksheet;
  std::printf("{\"promptRow\": %d, \"promptColumn\": %d, \"questions\": [\n", kPromptRow, kPromptColumn);
  for (std::size_t i = 0; i < kQuestions.size(); ++i) {
    const Question& question = kQuestions[i];
    std::printf("  {\"prompt\": %s, \"mustBePositive\": %s, \"row\": %d, \"column\": %d}%s\n",
                Quoted(question.prompt).c_str(), question.mustBePositive ? "true" : "false", question.row,
                question.column, i + 1 < kQuestions.size() ? "," : "");
  }
  std::printf("]}\n");
  return 0;
}
