// bench_pty: kestrova itself in a pseudo-terminal, in colour, measured from
// outside.
//   (a) bytes written to the terminal per character typed into the figure
//       questions, each sent when the editor waits for it;
//   (b) wake-ups and CPU time during a 5 s "press any key" wait, and during a
//       5 s wait in line entry;
//   (c) start to the first frame (the colour question drawn and the cursor
//       shown) against a minimal C program that sets raw mode and writes 2 KiB;
//   (d) peak memory over a whole analysis, against the same C program.
// Start-up runs alternate between the two programs; medians are printed.
// Usage: bench_pty [--rounds N] [--program PATH]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/vterm_terminal.h"

namespace {

using kestrova::testing::ExitStatus;
using kestrova::testing::LaunchOptions;
using kestrova::testing::Position;
using kestrova::testing::VtermTerminal;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kIdle{5000};
constexpr std::size_t kReferenceFrame = 2048;

// The figures of one analysis, in the order asked (loaded and empty miles add
// up to the miles per week).
constexpr std::array<std::string_view, 26> kFigures{
    "2000", "1.25", "5", "0", "0", "0", "0", "100", "0", "0", "0", "0", "1000",
    "500",  "1200", "600", "100", "50", "1500", "500", "999", "2", "25", "1.5", ".5", "10000"};

LaunchOptions Program(const char* path) {
  LaunchOptions options;
  options.path = path;
  return options;
}

[[noreturn]] void Die(const char* what, const VtermTerminal& term) {
  std::fprintf(stderr, "bench_pty: %s\n%s", what, term.ScreenText().c_str());
  std::exit(1);
}

bool EditorWaiting(const VtermTerminal& t) { return t.CursorVisible(); }

// A figure question asked and nothing typed yet: the cursor right after its colon.
bool QuestionWaiting(const VtermTerminal& t) {
  const Position at = t.Cursor();
  return t.CursorVisible() && at.column > 1 && t.Cell(at.row, at.column - 1).glyph == U':';
}

bool EditorWaitsAt(VtermTerminal& term, Position at) {
  return term.WaitFor([at](const VtermTerminal& t) { return t.CursorVisible() && t.Cursor() == at; });
}

// What the kernel says about a running process: wake-ups (voluntary context
// switches: each time it slept and was woken) and time on the processor.
struct ProcessCounters {
  long long wakeups = 0;
  double cpuMilliseconds = 0;
};

ProcessCounters ReadCounters(pid_t pid) {
  ProcessCounters counters;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) counters.wakeups = std::atoll(line.c_str() + 24);
  }
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long runNanoseconds = 0;
  schedstat >> runNanoseconds;
  counters.cpuMilliseconds = static_cast<double>(runNanoseconds) / 1e6;
  return counters;
}

void ReportIdle(const char* what, VtermTerminal& term) {
  const ProcessCounters before = ReadCounters(term.pid());
  term.Pump(kIdle);
  const ProcessCounters after = ReadCounters(term.pid());
  std::printf("%s, %lld s with no key: %lld wake-ups, %.2f ms CPU (goal: 0 wake-ups)\n", what,
              static_cast<long long>(kIdle.count() / 1000), after.wakeups - before.wakeups,
              after.cpuMilliseconds - before.cpuMilliseconds);
}

// Types `text` one character at a time, each when the editor waits for it;
// adds the bytes each character brought to `counts`.
void TypeSlowly(VtermTerminal& term, std::string_view text, std::vector<std::size_t>& counts) {
  if (!term.WaitFor(QuestionWaiting)) Die("no question", term);
  for (const char c : text) {
    const Position at = term.Cursor();
    const std::size_t before = term.Received().size();
    term.SendKeys(std::string_view(&c, 1));
    if (!EditorWaitsAt(term, {at.row, at.column + 1})) Die("a typed character was not shown", term);
    counts.push_back(term.Received().size() - before);
  }
}

// One analysis in colour: (a), (b) and (d).
void WholeAnalysis(const char* program, long reference) {
  VtermTerminal term(Program(program));
  if (!term.WaitForText(12, "Color or Monochrome?") || !term.WaitFor(EditorWaiting)) Die("no colour question", term);
  term.SendKeys("c\r");
  if (!term.WaitForText(4, "Enter miles per week:")) Die("no panel", term);
  std::vector<std::size_t> counts;
  for (const std::string_view figure : kFigures) {
    TypeSlowly(term, figure, counts);
    term.SendKeys("\r");
  }
  std::size_t total = 0;
  for (const std::size_t count : counts) total += count;
  std::printf("(a) %zu characters typed one at a time into the figure questions: %zu bytes, %.2f per character "
              "(fewest %zu, most %zu)\n",
              counts.size(), total, static_cast<double>(total) / static_cast<double>(counts.size()),
              *std::min_element(counts.begin(), counts.end()), *std::max_element(counts.begin(), counts.end()));

  if (!term.WaitForText(2, "PRESS ANY KEY TO CONTINUE")) Die("no results", term);
  term.Pump(milliseconds(200));  // past the first polls, which return at once
  ReportIdle("(b) \"press any key\" wait", term);
  term.SendKeys("x");
  if (!term.WaitForText(12, "Perform another") || !term.WaitFor(EditorWaiting)) Die("no last question", term);
  term.Pump(milliseconds(200));
  ReportIdle("    line entry waiting", term);
  term.SendKeys("n\r");
  const std::optional<ExitStatus> status = term.WaitForExit();
  if (!status || !status->IsExit(0)) Die("the program did not end", term);
  std::printf("(d) peak memory (maximum resident set) over one analysis: %.2f MiB; the minimal C program: %.2f MiB "
              "(goal under 2 MiB)\n",
              static_cast<double>(status->usage.ru_maxrss) / 1024.0, static_cast<double>(reference) / 1024.0);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Start to the colour question, drawn and waiting.
double ProgramStart(const char* program) {
  const auto start = Clock::now();
  VtermTerminal term(Program(program));
  if (!term.WaitForText(12, "Color or Monochrome?") || !term.WaitFor(EditorWaiting)) Die("no colour question", term);
  return Milliseconds(Clock::now() - start);
}

// Start to the reference's whole frame; `peak` gets its peak memory in KiB.
double ReferenceStart(const char* reference, long& peak) {
  const auto start = Clock::now();
  VtermTerminal term(Program(reference));
  if (!term.WaitFor([](const VtermTerminal& t) { return t.Received().size() >= kReferenceFrame; })) {
    Die("the reference drew nothing", term);
  }
  const double elapsed = Milliseconds(Clock::now() - start);
  term.SendKeys("x");
  const std::optional<ExitStatus> status = term.WaitForExit();
  if (!status || !status->IsExit(0)) Die("the reference did not end", term);
  peak = status->usage.ru_maxrss;
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 21;
  const char* path = KESTROVA_BINARY;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--program") path = argv[i + 1];
  }
  std::vector<double> program, reference;
  long referencePeak = 0;
  for (int i = 0; i < rounds; ++i) {
    program.push_back(ProgramStart(path));
    reference.push_back(ReferenceStart(KESTROVA_REFERENCE, referencePeak));
  }
  WholeAnalysis(path, referencePeak);
  const double programMedian = Median(program);
  const double referenceMedian = Median(reference);
  std::printf("(c) start to the first frame, median of %d runs in turn: %.2f ms; the minimal C program: %.2f ms; "
              "%.2fx (goal at most 1.5x)\n",
              rounds, programMedian, referenceMedian, programMedian / referenceMedian);
  return 0;
}
