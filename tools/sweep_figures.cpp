// Compares FormatFigure with the exact big-integer expansion for every one of
// the 2^32 single-precision bit patterns, spread over all cores.
//
//   sweep_figures [threads]
//
// Prints each mismatch (the first 20) and a summary; exits 1 if any.

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/number_text.h"
#include "tests/numbers/exact_figure_text.h"

namespace {

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;

struct Sweep {
  std::atomic<std::uint64_t> nextChunk{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::atomic<std::uint64_t> chunksDone{0};
  std::mutex reportLock;
};

void Work(Sweep& sweep) {
  const kestrova::testing::ExactFigureText exact;
  for (;;) {
    const std::uint64_t first = sweep.nextChunk.fetch_add(kChunk);
    if (first >= kPatterns) return;
    for (std::uint64_t pattern = first; pattern < first + kChunk; ++pattern) {
      const auto bits = static_cast<std::uint32_t>(pattern);
      const std::string expected = exact(bits);
      const std::string_view actual = kestrova::console::FormatFigure(std::bit_cast<float>(bits)).view();
      if (actual != expected && sweep.mismatches.fetch_add(1) < 20) {
        const std::lock_guard lock(sweep.reportLock);
        std::printf("%08X: [%.*s], exact [%s]\n", static_cast<unsigned>(bits), static_cast<int>(actual.size()),
                    actual.data(), expected.c_str());
      }
    }
    const std::uint64_t done = sweep.chunksDone.fetch_add(1) + 1;
    if (done % 256 == 0) {
      const std::lock_guard lock(sweep.reportLock);
      std::printf("%3llu/16 of the patterns checked\n", static_cast<unsigned long long>(done / 256));
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  const auto start = std::chrono::steady_clock::now();
  Sweep sweep;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(Work, std::ref(sweep));
  for (std::thread& worker : workers) worker.join();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu patterns, %llu mismatches, %u threads, %.0f s\n", static_cast<unsigned long long>(kPatterns),
              static_cast<unsigned long long>(sweep.mismatches.load()), threads, seconds);
  return sweep.mismatches.load() == 0 ? 0 : 1;
}
