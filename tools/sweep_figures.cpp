// Compares FormatFigure with the exact big-integer expansion for every one of
// the 2^32 single-precision bit patterns, spread over all cores, and reads
// the text of every finite figure back with the figure rule: it must print
// the same text again, unless the text is a power of ten (IsPowerOfTenText).
//
//   sweep_figures [threads]
//   sweep_figures --sample [threads]
//
// With --sample, 2^24 patterns instead: every sign and exponent, each with
// 2^15 settings of its top fraction bits and the low eight bits mixed, a
// run of seconds for every test run; all 2^32 when KESTROVA_LONG_TESTS is set.
//
// Prints the first mismatches of each kind and a summary; exits 1 on a
// formatting mismatch or on a read-back that no power of ten explains.

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/errors.h"
#include "console/numbers/figure_rule.h"
#include "console/numbers/number_text.h"
#include "tests/numbers/exact_figure_text.h"

namespace {

constexpr std::uint64_t kAllPatterns = std::uint64_t{1} << 32;
constexpr std::uint64_t kSamplePatterns = std::uint64_t{1} << 24;
constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;

struct Sweep {
  std::uint64_t patterns = kAllPatterns;
  std::atomic<std::uint64_t> nextChunk{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::atomic<std::uint64_t> powerOfTenReadBacks{0};  // texts of powers of ten that read back otherwise
  std::atomic<std::uint64_t> badReadBacks{0};
  std::atomic<std::uint64_t> chunksDone{0};
  std::mutex reportLock;
};

void CheckReadBack(Sweep& sweep, std::uint32_t bits, std::string_view text) {
  std::optional<float> read;
  try {
    read = kestrova::console::FigureRule(text);
  } catch (const kestrova::console::RuntimeError&) {
  }
  const bool same = read && kestrova::console::FormatFigure(*read).view() == text;
  if (same) return;
  const bool explained = read && kestrova::testing::IsPowerOfTenText(text);
  std::atomic<std::uint64_t>& counter = explained ? sweep.powerOfTenReadBacks : sweep.badReadBacks;
  if (counter.fetch_add(1) < 5) {
    const std::lock_guard lock(sweep.reportLock);
    std::printf("%08X: [%.*s] reads back as %s\n", static_cast<unsigned>(bits), static_cast<int>(text.size()), text.data(),
                read ? std::string(kestrova::console::FormatFigure(*read).view()).c_str() : "a refusal or an error");
  }
}

// The index-th pattern: all of them in order, or of the sample its top 24
// bits (sign, exponent, top fraction bits) and eight low bits mixed from it.
std::uint32_t PatternAt(const Sweep& sweep, std::uint64_t index) {
  const auto i = static_cast<std::uint32_t>(index);
  if (sweep.patterns == kAllPatterns) return i;
  return (i << 8) | ((i * 0x9E3779B1u) >> 24);
}

void Work(Sweep& sweep) {
  const kestrova::testing::ExactFigureText exact;
  for (;;) {
    const std::uint64_t first = sweep.nextChunk.fetch_add(kChunk);
    if (first >= sweep.patterns) return;
    for (std::uint64_t index = first; index < first + kChunk; ++index) {
      const std::uint32_t bits = PatternAt(sweep, index);
      const std::string expected = exact(bits);
      const kestrova::console::NumberText text = kestrova::console::FormatFigure(std::bit_cast<float>(bits));
      const std::string_view actual = text.view();  // into `text`, which outlives it
      if (actual != expected && sweep.mismatches.fetch_add(1) < 20) {
        const std::lock_guard lock(sweep.reportLock);
        std::printf("%08X: [%.*s], exact [%s]\n", static_cast<unsigned>(bits), static_cast<int>(actual.size()),
                    actual.data(), expected.c_str());
      }
      if ((bits & 0x7F800000u) != 0x7F800000u) CheckReadBack(sweep, bits, actual);
    }
    const std::uint64_t done = sweep.chunksDone.fetch_add(1) + 1;
    const std::uint64_t sixteenth = sweep.patterns / kChunk / 16;
    if (done % sixteenth == 0) {
      const std::lock_guard lock(sweep.reportLock);
      std::printf("%3llu/16 of the patterns checked\n", static_cast<unsigned long long>(done / sixteenth));
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Sweep sweep;
  int arg = 1;
  if (arg < argc && std::string_view(argv[arg]) == "--sample") {
    ++arg;
    if (std::getenv("KESTROVA_LONG_TESTS") == nullptr) sweep.patterns = kSamplePatterns;
  }
  unsigned threads =
      arg < argc ? static_cast<unsigned>(std::strtoul(argv[arg], nullptr, 10)) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(Work, std::ref(sweep));
  for (std::thread& worker : workers) worker.join();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu patterns, %llu mismatches, %u threads, %.1f s\n", static_cast<unsigned long long>(sweep.patterns),
              static_cast<unsigned long long>(sweep.mismatches.load()), threads, seconds);
  std::printf("read back: %llu texts of powers of ten print otherwise, %llu other texts print otherwise\n",
              static_cast<unsigned long long>(sweep.powerOfTenReadBacks.load()),
              static_cast<unsigned long long>(sweep.badReadBacks.load()));
  return sweep.mismatches.load() == 0 && sweep.badReadBacks.load() == 0 ? 0 : 1;
}
