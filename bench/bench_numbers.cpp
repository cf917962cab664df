// Figure text and the figure rule against the standard library's conversions
// on the same inputs:
//   FormatFigure            vs std::to_chars(float) shortest, and scientific with
//                           precision 6 (seven significant digits, as a figure has)
//   FigureRule              vs std::from_chars(float)
// Each benchmark runs over two input sets: figures typed into a worksheet, and
// finite values from random bit patterns across the whole range. After the
// table come the ratios these comparisons are about (CPU time per input).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/numbers/figure_rule.h"
#include "console/numbers/number_text.h"

namespace {

using kestrova::console::FigureRule;
using kestrova::console::FormatFigure;

// A multiple of the 16 typical figures below, so each of them is used equally often: 4096 / 16 =
// 256 times.
constexpr std::size_t kInputs = 4096;

// Each benchmark calls this for itself. The fixed seed gives them all the same figures, without
// which their times could not be divided by one another.
std::vector<float> Figures(std::int64_t set) {
  std::vector<float> figures;
  std::mt19937 random(42);
  if (set == 0) {
    const float typical[] = {2500.0f, 1.07f, 0.21f, 5.3f, 128.17f, 130000.0f, 26245.28f, 1.25f,
                             104000.0f, 0.05f, 1500.0f, 74100.0f, 39000.0f, 144300.0f, 0.5f, 600.0f};
    while (figures.size() < kInputs) {
      // The size before the push picks the entry and the multiplier runs from 1 to 7: the 18th
      // figure takes index 17 % 16 = 1, so 1.07 times, say, 3 gives 3.21.
      figures.push_back(typical[figures.size() % std::size(typical)] * static_cast<float>(1 + random() % 7));
    }
  } else {
    while (figures.size() < kInputs) {
      // Drawing the bits rather than the value spreads the figures evenly over the exponents, with
      // negative and subnormal ones among them.
      const auto figure = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      // Infinities and NaNs are dropped and drawn again, so this set also ends with exactly
      // kInputs figures.
      if (std::isfinite(figure)) figures.push_back(figure);
    }
  }
  return figures;
}

// The same inputs as text, in the shortest form that reads back exactly.
std::vector<std::string> Lines(std::int64_t set) {
  std::vector<std::string> lines;
  for (const float figure : Figures(set)) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, figure);
    // std::to_chars writes no terminating zero, so the end of the text has to come from
    // result.ptr.
    lines.emplace_back(buffer, result.ptr);
  }
  return lines;
}

void FormatFigureBench(benchmark::State& state) {
  const std::vector<float> figures = Figures(state.range(0));
  for (auto _ : state) {
    // The result is used nowhere else; without DoNotOptimize the compiler could drop the work
    // being timed.
    for (const float figure : figures) benchmark::DoNotOptimize(FormatFigure(figure));
  }
  // One iteration is a pass over the whole set, so the item rate counts single figures.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(figures.size()));
}

void ToCharsShortest(benchmark::State& state) {
  const std::vector<float> figures = Figures(state.range(0));
  char buffer[32];
  for (auto _ : state) {
    for (const float figure : figures) {
      benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, figure));
      // DoNotOptimize holds only the returned pointer and error code; this makes the characters
      // written to the buffer count as used too.
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(figures.size()));
}

void ToCharsScientific6(benchmark::State& state) {
  const std::vector<float> figures = Figures(state.range(0));
  char buffer[32];
  for (auto _ : state) {
    for (const float figure : figures) {
      // Precision 6 counts the digits after the point, so 2500 becomes 2.500000e+03.
      benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, figure, std::chars_format::scientific, 6));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(figures.size()));
}

void FigureRuleBench(benchmark::State& state) {
  const std::vector<std::string> lines = Lines(state.range(0));
  for (auto _ : state) {
    for (const std::string& line : lines) benchmark::DoNotOptimize(FigureRule(line));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void FromChars(benchmark::State& state) {
  const std::vector<std::string> lines = Lines(state.range(0));
  for (auto _ : state) {
    for (const std::string& line : lines) {
      float figure = 0;
      benchmark::DoNotOptimize(std::from_chars(line.data(), line.data() + line.size(), figure));
      // The parsed value comes back through the reference argument, not in the result, so it needs
      // its own guard.
      benchmark::DoNotOptimize(figure);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

// Argument 0: worksheet figures; 1: random bit patterns.
BENCHMARK(FormatFigureBench)->Name("FormatFigure")->Arg(0)->Arg(1);
// PrintRatio finds the times by these names plus "/0" or "/1"; a name changed here alone makes its
// ratio vanish without an error.
BENCHMARK(ToCharsShortest)->Name("to_chars/shortest")->Arg(0)->Arg(1);
BENCHMARK(ToCharsScientific6)->Name("to_chars/scientific6")->Arg(0)->Arg(1);
BENCHMARK(FigureRuleBench)->Name("FigureRule")->Arg(0)->Arg(1);
BENCHMARK(FromChars)->Name("from_chars")->Arg(0)->Arg(1);

// The usual table, keeping each benchmark's CPU time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour codes go out only when standard output is a terminal, which keeps redirected tables
  // plain.
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) == 1 ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates such as means over repetitions are skipped; of several repetitions under one
      // name, the last one's time stays.
      if (run.run_type == Run::RT_Iteration) cpu_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatio(const std::string& ours, const std::string& reference) const {
    for (const char* set : {"/0", "/1"}) {
      const auto a = cpu_.find(ours + set);
      const auto b = cpu_.find(reference + set);
      // A benchmark left out by a filter has no entry, so its ratio is skipped; the last test
      // avoids dividing by zero.
      if (a == cpu_.end() || b == cpu_.end() || b->second <= 0) continue;
      std::printf("%-13s / %-21s %s: %.2fx\n", ours.c_str(), reference.c_str(),
                  set[1] == '0' ? "worksheet figures" : "random bit patterns", a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so whatever is left is an error.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nCPU time against the standard library on the same inputs (below 1: faster):\n");
  // The ratios need the times gathered during the run, so they can only follow
  // RunSpecifiedBenchmarks.
  reporter.PrintRatio("FormatFigure", "to_chars/shortest");
  reporter.PrintRatio("FormatFigure", "to_chars/scientific6");
  reporter.PrintRatio("FigureRule", "from_chars");
  return 0;
}
