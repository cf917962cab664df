// Redirected input delivered in pieces of chosen sizes, and a small program
// of answers and key polls run over it: what the transcript and the status
// are must not depend on where the reads split the input. Shared by the
// entry tests and the fuzz target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/line_entry.h"
#include "tests/support/memory_host.h"

namespace kestrova::console::entry_test {

// Standard input and output redirected; each read hands over the next piece
// of `input` (the last piece as long as what is left).
class PieceHost : public testing::MemoryHost {
 public:
  PieceHost(std::string_view bytes, std::vector<std::size_t> sizes) : input_(bytes), sizes_(std::move(sizes)) {
    stdinTerminal = false;
    stdoutTerminal = false;
    screenShown = false;
  }

  InputStatus ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds) override {
    if (at_ == input_.size()) return InputStatus::kEndOfInput;
    std::size_t size = next_ < sizes_.size() ? sizes_[next_++] : input_.size();
    size = std::clamp<std::size_t>(size, 1, input_.size() - at_);
    bytes.insert(bytes.end(), input_.begin() + static_cast<std::ptrdiff_t>(at_),
                 input_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
    at_ += size;
    return InputStatus::kOk;
  }

 private:
  std::string_view input_;
  std::vector<std::size_t> sizes_;
  std::size_t next_ = 0;
  std::size_t at_ = 0;
};

struct RunResult {
  std::string transcript;
  int status = 0;
  friend bool operator==(const RunResult&, const RunResult&) = default;
};

// Answers and polls in turn, as the worksheet asks them, until the input
// ends (or a break ends the program); returns the status.
inline int AnswerAndPoll(Console& console) {
  return console.Run([](Console& con) {
    for (;;) {
      std::string text;
      con.InputText("Name? ", text);
      con.PrintText(text);
      float figure = 0;
      con.InputNumber("Miles? ", figure);
      con.PrintNumber(figure);
      (void)con.PollKey();
    }
  });
}

inline RunResult RunPieces(std::string_view input, std::vector<std::size_t> sizes, bool screenShown = false) {
  PieceHost host(input, std::move(sizes));
  host.screenShown = screenShown;
  Console console(host);
  RunResult result;
  result.status = AnswerAndPoll(console);
  result.transcript = host.stdoutBytes;
  return result;
}

// The ways the input is split: read whole, a byte at a time, in reads of
// 64 KiB (as the terminal host reads), and in random pieces from `seed`.
inline std::vector<std::vector<std::size_t>> Splits(std::size_t size, std::uint32_t seed) {
  std::vector<std::vector<std::size_t>> splits{{size}, std::vector<std::size_t>(size, 1), {}};
  for (std::size_t at = 0; at < size; at += 65536) splits[2].push_back(65536);
  std::mt19937 random(seed);
  std::vector<std::size_t> pieces;
  for (std::size_t at = 0; at < size;) {
    const std::size_t piece = 1 + random() % (random() % 2 != 0 ? 8 : 600);
    pieces.push_back(piece);
    at += piece;
  }
  splits.push_back(std::move(pieces));
  return splits;
}

}  // namespace kestrova::console::entry_test
