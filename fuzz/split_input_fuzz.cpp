// Answers from redirected input, read whole, a byte at a time, in reads of
// 64 KiB and in random pieces: every way gives the same transcript and the
// same status, with the screen shown or not, since each byte is one key
// whatever arrives with it.
//
// The first four bytes choose the random pieces; the rest is the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/entry/split_input.h"

namespace {

using kestrova::console::entry_test::RunPieces;
using kestrova::console::entry_test::RunResult;
using kestrova::console::entry_test::Splits;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "redirected answers depend on the reads: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t seed = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
                             std::uint32_t{data[3]} << 24;
  const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::vector<std::vector<std::size_t>> splits = Splits(input.size(), seed);
  const RunResult whole = RunPieces(input, splits[0]);
  Check(RunPieces(input, splits[0], true) == whole, "the screen shown");
  for (std::size_t s = 1; s < splits.size(); ++s) Check(RunPieces(input, splits[s]) == whole, "a split");
  return 0;
}
