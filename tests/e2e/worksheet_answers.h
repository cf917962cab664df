// The real worksheet in the harness, and its questions answered with the
// keys a terminal sends, each once the editor waits for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/demo.h"
#include "tests/support/worksheet_scenarios.h"

namespace kestrova::testing {

inline constexpr Position kPromptStart{4, 7};

inline LaunchOptions Worksheet() {
  LaunchOptions options;
  options.path = KESTROVA_PROGRAM_PATH;
  return options;
}

// Types an answer once the editor waits on the prompt line after `prompt`.
inline void Answer(VtermTerminal& term, std::string_view prompt, std::string_view answer) {
  if (::testing::Test::HasFatalFailure()) return;  // an earlier question was never asked
  const int column = kPromptStart.column + static_cast<int>(prompt.size());
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({kPromptStart.row, column}))) << prompt << "\n" << term.ScreenText();
  term.SendKeys(answer);
  term.SendKeys(keys::kEnter);
}

inline void AnswerColour(VtermTerminal& term, std::string_view answer) {
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 64}))) << term.ScreenText();
  term.SendKeys(answer);
  term.SendKeys(keys::kEnter);
}

inline void AnswerAll(VtermTerminal& term, const std::vector<std::string>& answers) {
  for (std::size_t i = 0; i < answers.size(); ++i) Answer(term, kPrompts[i], answers[i]);
}

}  // namespace kestrova::testing
