// Steps through the worksheet in a tmux pane, shared by the tmux tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/tmux/tmux_session.h"

namespace kestrova::testing {

inline TmuxSession::Options Worksheet(int height = 25) {
  TmuxSession::Options options;
  options.height = height;
  options.command = {KESTROVA_PROGRAM_PATH};
  return options;
}

inline constexpr int kAnswerColumn = 28;  // after "Enter miles per week:" from column 7

// The colour question is asked from row 12, column 21; its answer starts in
// column 64. The first figure's prompt then stands on row 4 from column 7.
inline void PassColourQuestion(TmuxSession& tmux) {
  ASSERT_TRUE(tmux.WaitForCursor({12, 64})) << tmux.Capture();
  tmux.SendKeys({"c", "Enter"});
  ASSERT_TRUE(tmux.WaitForTextAt(4, 7, "Enter miles per week:")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitForCursor({4, kAnswerColumn})) << tmux.Capture();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The answers of the two analyses whose transcript is kept in tests/golden:
// one line each, an empty line for each "press any key".
inline std::string GoldenAnswers() { return ReadFile(std::string(KESTROVA_GOLDEN_DIR) + "/two_analyses.answers"); }
inline std::string GoldenTranscript() {
  return ReadFile(std::string(KESTROVA_GOLDEN_DIR) + "/two_analyses.transcript");
}

// Types lines of answers, each ended by Enter.
inline void TypeLines(TmuxSession& tmux, std::string lines) {
  for (char& c : lines) {
    if (c == '\n') c = '\r';
  }
  tmux.SendBytes(lines);
}

// Presses a key until the program ends. The end pause drops the keys typed
// in its first moments, so one press may not be enough.
inline std::optional<int> PressUntilExit(TmuxSession& tmux) {
  for (int tries = 0; tries < 20; ++tries) {
    tmux.SendText("x");
    if (const std::optional<int> status = tmux.WaitForExit(std::chrono::milliseconds(250))) return status;
  }
  return std::nullopt;
}

}  // namespace kestrova::testing
