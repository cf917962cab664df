// bench_pty: kestrova itself in a pseudo-terminal, in colour, measured from
// outside.
//   (a) bytes written to the terminal per character typed into the figure
//       questions, each sent when the editor waits for it;
//   (b) wake-ups and CPU time during a 5 s "press any key" wait, and during a
//       5 s wait in line entry;
//   (c) start to the first frame (the colour question drawn and the cursor
//       shown) against a minimal C program that sets raw mode and writes 2 KiB;
//   (d) peak memory over a whole analysis (VmHWM of the program itself, read
//       just before its last key), against the same C program;
//   (e) key to echo: the time from a key written to the terminal to the first
//       bytes of its echo, and CPU time per key, against a minimal raw-mode C
//       program that writes back what it reads. 1,000 keys per run, in five
//       answers of the colour question: each answer is typed to 200 digits,
//       the cursor taken home and the first digit deleted with Del (the
//       digits from the second and the Del are the keys measured), then the
//       line is emptied. The two programs run side by side and get each key
//       in turn; five runs, and the medians over the runs of each run's
//       median, 99th percentile and CPU per key.
// Start-up runs alternate between the two programs; medians are printed.
// Usage: bench_pty [--rounds N] [--program PATH] [--echo-runs N] [--parts LETTERS]
// (--parts ce, say, measures only (c) and (e); (a), (b) and (d) go together.)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The peak resident set of a running process (VmHWM), in KiB; 0 if unknown.
long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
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
  const long peak = PeakKiB(term.pid());
  term.SendKeys("n\r");
  const std::optional<ExitStatus> status = term.WaitForExit();
  if (!status || !status->IsExit(0)) Die("the program did not end", term);
  std::printf("(d) peak memory (VmHWM) over one analysis: %.2f MiB; the minimal C program: %.2f MiB "
              "(goal under 2 MiB)\n",
              static_cast<double>(peak) / 1024.0, static_cast<double>(reference) / 1024.0);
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
  peak = PeakKiB(term.pid());
  term.SendKeys("x");
  const std::optional<ExitStatus> status = term.WaitForExit();
  if (!status || !status->IsExit(0)) Die("the reference did not end", term);
  return elapsed;
}

// --- (e) Key to echo ---------------------------------------------------------------

// A program on a pseudo-terminal read directly, without an emulator, so that
// the measuring side adds as little as it can to each key's time.
class RawTerminal {
 public:
  explicit RawTerminal(const char* path) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("posix_openpt");
    std::array<char, 128> name{};
    if (::ptsname_r(master_, name.data(), name.size()) != 0) Fail("ptsname_r");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    std::array<char*, 2> argv{const_cast<char*>(path), nullptr};
    std::array<const char*, 4> env{"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", nullptr};
    pid_ = ::fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0) {
      ::setsid();
      const int tty = ::open(name.data(), O_RDWR);
      if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(127);
      for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
      ::execve(path, argv.data(), const_cast<char* const*>(env.data()));
      ::_exit(127);
    }
  }
  // Asks the program to end (SIGTERM), as a profiler around it needs, and
  // makes sure of it after a while.
  ~RawTerminal() {
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 200 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) Settle(milliseconds(10));
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(master_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  pid_t pid() const noexcept { return pid_; }
  const std::string& received() const noexcept { return received_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(master_, bytes.data(), bytes.size());
      if (written <= 0) Fail("write");
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  // Reads what has come within `timeout`; false if nothing came.
  bool Read(milliseconds timeout) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
    std::array<char, 8192> bytes{};
    const ssize_t count = ::read(master_, bytes.data(), bytes.size());
    if (count <= 0) return false;
    received_.append(bytes.data(), static_cast<std::size_t>(count));
    return true;
  }
  // Reads until nothing more comes for `quiet`.
  void Settle(milliseconds quiet) {
    while (Read(quiet)) {
    }
  }
  // Sends `key` and returns the microseconds until the first bytes back,
  // then reads the rest of the answer.
  double Echo(std::string_view key) {
    const std::size_t before = received_.size();
    const auto start = Clock::now();
    Send(key);
    while (received_.size() == before) {
      if (!Read(kPatienceForEcho)) Fail("no echo");
    }
    const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    Settle(milliseconds(2));
    return elapsed;
  }

 private:
  static constexpr milliseconds kPatienceForEcho{5000};
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "bench_pty: %s\n", what);
    std::exit(1);
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string received_;
};

struct EchoRun {
  double median = 0;       // microseconds
  double percentile99 = 0;
  double cpuPerKey = 0;    // microseconds
  double wakeupsPerKey = 0;
};

constexpr int kEchoAnswers = 5;
constexpr int kEchoDigits = 200;   // the answer's length before the Del
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kDel = "\x1b[3~";
constexpr std::string_view kEmptyLine = "\x15";  // Ctrl-U

void AwaitColourQuestion(RawTerminal& term) {
  for (int i = 0; i < 500 && term.received().find("Monochrome?") == std::string::npos; ++i) {
    term.Read(milliseconds(10));
  }
  if (term.received().find("Monochrome?") == std::string::npos) {
    std::fprintf(stderr, "bench_pty: no colour question\n");
    std::exit(1);
  }
}

EchoRun Summary(std::vector<double> times, const ProcessCounters& before, const ProcessCounters& after) {
  std::sort(times.begin(), times.end());
  EchoRun run;
  run.median = times[times.size() / 2];
  run.percentile99 = times[times.size() * 99 / 100];
  run.cpuPerKey = (after.cpuMilliseconds - before.cpuMilliseconds) * 1000.0 / static_cast<double>(times.size());
  run.wakeupsPerKey = static_cast<double>(after.wakeups - before.wakeups) / static_cast<double>(times.size());
  return run;
}

// One run: the program and the raw echo program side by side, each key sent
// to one and then to the other, so that both meet the same load on a busy
// machine.
std::array<EchoRun, 2> MeasureEcho(const char* program, const char* reference) {
  std::array<RawTerminal, 2> terms{RawTerminal(program), RawTerminal(reference)};
  AwaitColourQuestion(terms[0]);
  for (RawTerminal& term : terms) term.Settle(milliseconds(100));
  std::array<std::vector<double>, 2> times;
  const std::array<ProcessCounters, 2> before{ReadCounters(terms[0].pid()), ReadCounters(terms[1].pid())};
  const auto key = [&terms, &times](std::string_view bytes, bool counted) {
    for (std::size_t which = 0; which < terms.size(); ++which) {
      const double elapsed = terms[which].Echo(bytes);
      if (counted) times[which].push_back(elapsed);
    }
  };
  for (int answer = 0; answer < kEchoAnswers; ++answer) {
    key("1", false);  // the first digit, not counted
    for (int digit = 1; digit < kEchoDigits; ++digit) key(std::string(1, static_cast<char>('0' + digit % 10)), true);
    key(kHome, false);
    key(kDel, true);
    key(kEmptyLine, false);
  }
  const std::array<ProcessCounters, 2> after{ReadCounters(terms[0].pid()), ReadCounters(terms[1].pid())};
  return {Summary(times[0], before[0], after[0]), Summary(times[1], before[1], after[1])};
}

void ReportEcho(const char* program, const char* reference, int runs) {
  std::array<std::vector<double>, 2> medians, percentiles, cpu, wakeups;
  for (int run = 0; run < runs; ++run) {
    const std::array<EchoRun, 2> results = MeasureEcho(program, reference);
    for (std::size_t which = 0; which < 2; ++which) {
      medians[which].push_back(results[which].median);
      percentiles[which].push_back(results[which].percentile99);
      cpu[which].push_back(results[which].cpuPerKey);
      wakeups[which].push_back(results[which].wakeupsPerKey);
    }
  }
  std::array<double, 2> median{}, percentile{}, perKey{}, wakeupsPerKey{};
  for (std::size_t which = 0; which < 2; ++which) {
    median[which] = Median(medians[which]);
    percentile[which] = Median(percentiles[which]);
    perKey[which] = Median(cpu[which]);
    wakeupsPerKey[which] = Median(wakeups[which]);
  }
  std::printf("(e) key to echo, %d keys per run, medians of %d runs, each key sent to both programs in turn: median "
              "%.1f us, 99th percentile %.1f us, CPU %.1f us per key; the raw echo program: %.1f us, %.1f us, "
              "%.1f us; %.2fx, %.2fx, %.2fx (goal at most 1.1x, 1.1x, 1.2x)\n",
              kEchoAnswers * kEchoDigits, runs, median[0], percentile[0], perKey[0], median[1], percentile[1],
              perKey[1], median[0] / median[1], percentile[0] / percentile[1], perKey[0] / perKey[1]);
  std::printf("    wake-ups per key: %.2f; the raw echo program: %.2f\n", wakeupsPerKey[0], wakeupsPerKey[1]);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 21;
  int echoRuns = 5;
  const char* path = KESTROVA_BINARY;
  std::string_view parts = "abcde";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--program") path = argv[i + 1];
    if (name == "--echo-runs") echoRuns = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--parts") parts = argv[i + 1];
  }
  const auto wanted = [parts](std::string_view letters) {
    return parts.find_first_of(letters) != std::string_view::npos;
  };
  std::vector<double> program, reference;
  long referencePeak = 0;
  for (int i = 0; i < rounds; ++i) {
    if (wanted("c")) program.push_back(ProgramStart(path));
    if (wanted("cd")) reference.push_back(ReferenceStart(KESTROVA_REFERENCE, referencePeak));
  }
  if (wanted("abd")) WholeAnalysis(path, referencePeak);
  if (wanted("c")) {
    const double programMedian = Median(program);
    const double referenceMedian = Median(reference);
    std::printf("(c) start to the first frame, median of %d runs in turn: %.2f ms; the minimal C program: %.2f ms; "
                "%.2fx (goal at most 1.5x)\n",
                rounds, programMedian, referenceMedian, programMedian / referenceMedian);
  }
  if (wanted("e")) ReportEcho(path, KESTROVA_RAW_ECHO, echoRuns);
  return 0;
}
