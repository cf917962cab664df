// bench_pty: the console demo in a pseudo-terminal, measured from outside.
//   (a) bytes written to the terminal per character typed into a prompt;
//   (b) CPU time the program uses while it waits for a key, with none coming.
// Usage: bench_pty [console_demo path]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/harness/vterm_terminal.h"

namespace {

using kestrova::testing::ExitStatus;
using kestrova::testing::LaunchOptions;
using kestrova::testing::Position;
using kestrova::testing::VtermTerminal;
using std::chrono::milliseconds;

constexpr std::string_view kAnswer = "forty characters typed one after another";  // 40
constexpr Position kAnswerStart{4, 15};  // after the "answer" scene's prompt
constexpr milliseconds kIdle{5000};

LaunchOptions Demo(const std::string& path, const std::string& scene) {
  LaunchOptions options;
  options.path = path;
  options.args = {scene};
  return options;
}

bool EditorWaitsAt(VtermTerminal& term, Position at) {
  return term.WaitFor([at](const VtermTerminal& t) { return t.CursorVisible() && t.Cursor() == at; });
}

[[noreturn]] void Die(const char* what, const VtermTerminal& term) {
  std::fprintf(stderr, "bench_pty: %s\n%s", what, term.ScreenText().c_str());
  std::exit(1);
}

// Each character sent when the editor waits for it, as a person types.
void BytesPerTypedCharacter(const std::string& demo) {
  VtermTerminal term(Demo(demo, "answer"));
  if (!EditorWaitsAt(term, kAnswerStart)) Die("the prompt did not appear", term);
  const std::size_t start = term.Received().size();
  std::size_t most = 0;
  std::size_t fewest = SIZE_MAX;
  for (std::size_t i = 0; i < kAnswer.size(); ++i) {
    const std::size_t before = term.Received().size();
    term.SendKeys(kAnswer.substr(i, 1));
    const Position next{kAnswerStart.row, kAnswerStart.column + static_cast<int>(i) + 1};
    if (!EditorWaitsAt(term, next)) Die("a typed character was not shown", term);
    const std::size_t bytes = term.Received().size() - before;
    most = std::max(most, bytes);
    fewest = std::min(fewest, bytes);
  }
  term.Pump(milliseconds(100));  // anything still on its way belongs to the last one
  const std::size_t total = term.Received().size() - start;
  std::printf("(a) typing %zu characters one at a time into a prompt: %zu bytes, %.2f per character "
              "(fewest %zu, most %zu; goal at most 4, limit 1)\n",
              kAnswer.size(), total, static_cast<double>(total) / static_cast<double>(kAnswer.size()), fewest, most);

  // The same answer arriving at once, as from a paste or a fast typist.
  VtermTerminal burst(Demo(demo, "answer"));
  if (!EditorWaitsAt(burst, kAnswerStart)) Die("the prompt did not appear", burst);
  const std::size_t burstStart = burst.Received().size();
  burst.SendKeys(kAnswer);
  if (!EditorWaitsAt(burst, {kAnswerStart.row, kAnswerStart.column + static_cast<int>(kAnswer.size())})) {
    Die("the typed answer was not shown", burst);
  }
  burst.Pump(milliseconds(100));
  const std::size_t burstTotal = burst.Received().size() - burstStart;
  std::printf("    the same %zu characters typed ahead at once: %zu bytes, %.2f per character\n", kAnswer.size(),
              burstTotal, static_cast<double>(burstTotal) / static_cast<double>(kAnswer.size()));
}

// Runs `scene` until it waits (`ready`), leaves it alone for `idle`, then
// sends `keys` and returns the CPU time of the whole run.
template <typename Ready>
double CpuMilliseconds(const std::string& demo, const char* scene, Ready ready, milliseconds idle,
                       std::string_view keys) {
  VtermTerminal term(Demo(demo, scene));
  if (!ready(term)) Die("the scene did not start waiting", term);
  term.Pump(idle);
  term.SendKeys(keys);
  const auto status = term.WaitForExit();
  if (!status) Die("the program did not end", term);
  return static_cast<double>(status->cpuTime().count()) / 1000.0;
}

void IdleCpu(const std::string& demo, const char* what, const char* scene,
             bool (*ready)(VtermTerminal&), std::string_view keys) {
  const double waited = CpuMilliseconds(demo, scene, ready, kIdle, keys);
  const double baseline = CpuMilliseconds(demo, scene, ready, milliseconds(0), keys);
  std::printf("%s, %lld s with no key: %.1f ms CPU (user+sys) for the whole run; %.1f ms for the same run "
              "without the wait; the wait itself about %.1f ms (goal under 50 ms)\n",
              what, static_cast<long long>(kIdle.count() / 1000), waited, baseline, waited - baseline);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string demo = argc > 1 ? argv[1] : KESTROVA_DEMO_PATH;
  BytesPerTypedCharacter(demo);
  IdleCpu(
      demo, "(b) any-key wait (PollKey loop)", "poll",
      [](VtermTerminal& t) { return t.WaitForText(1, "Waiting for a key"); }, "x");
  IdleCpu(
      demo, "    line entry waiting for a key", "answer",
      [](VtermTerminal& t) { return EditorWaitsAt(t, kAnswerStart); }, "\rx");
  return 0;
}
