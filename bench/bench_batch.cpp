// bench_batch: the program in batch use (a file of answers in, a file out)
// against a streaming lower bound over the same file. The lower bound reads
// the file line by line, reads each line as a number with std::from_chars,
// echoes the line and writes the number back with std::to_chars, in 64 KiB
// writes: work every batch run must do at least once per answer.
//
// The program writes twenty times the bytes of that lower bound (every
// panel and prompt), so a second lower bound also writes blanks after each
// line until its output is exactly as long as the program's: the cost of the
// bytes themselves, and the bound the program is held to.
//
// The three run in turn, round after round; the medians of their CPU times
// (user + system) give the ratios and the cost per analysis. Every run
// writes a file of its own, made new by the run and removed after it: a
// file written again would charge the dropping of its old pages to the run
// that truncates it.
//
// With --instructions N, the program and the padded bound also run under
// valgrind's callgrind over one analysis and over N, whose instruction counts
// repeat exactly even on a busy machine; the difference divided by N - 1 is
// the cost of each analysis past the first, start-up left out.
//
// Usage: bench_batch [--analyses N] [--rounds R] [--program PATH] [--instructions N]
//        bench_batch --lower-bound [BLANKS PER LINE [LINES WITH ONE MORE]] < answers > output
//        bench_batch --answers N > answers    (the file of N analyses, for a profiler)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// --- The lower bound -----------------------------------------------------------

class ChunkWriter {
 public:
  void Put(std::string_view bytes) {
    if (used_ + bytes.size() > buffer_.size()) Flush();
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Flush() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t written = ::write(STDOUT_FILENO, buffer_.data() + done, used_ - done);
      if (written <= 0) std::exit(1);
      done += static_cast<std::size_t>(written);
    }
    used_ = 0;
  }

 private:
  std::array<char, kChunk> buffer_{};
  std::size_t used_ = 0;
};

constexpr std::size_t kMostBlanks = 4096;
const std::string kBlanks(kMostBlanks, ' ');

// The blanks written after each line: `blanks`, and one more after each of
// the first `extra` lines, so that any length can be reached exactly.
struct Padding {
  std::size_t blanks = 0;
  std::uint64_t extra = 0;
  std::size_t Next() { return extra > 0 ? (--extra, blanks + 1) : blanks; }
};

void EchoLine(std::string_view line, std::size_t blanks, ChunkWriter& out) {
  float value = 0;
  std::from_chars(line.data(), line.data() + line.size(), value);
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  out.Put(line);
  out.Put({text.data(), static_cast<std::size_t>(end - text.data())});
  out.Put({kBlanks.data(), blanks});
  out.Put("\r\n");
}

int LowerBound(Padding padding) {
  static std::array<char, kChunk + 256> input{};
  static ChunkWriter out;
  std::size_t kept = 0;  // the start of a line not ended yet
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, input.data() + kept, kChunk);
    if (count <= 0) break;
    const std::string_view ready(input.data(), kept + static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t end; (end = ready.find('\n', start)) != std::string_view::npos; start = end + 1) {
      EchoLine(ready.substr(start, end - start), padding.Next(), out);
    }
    kept = ready.size() - start;
    std::memmove(input.data(), input.data() + start, kept);
  }
  if (kept > 0) EchoLine({input.data(), kept}, padding.Next(), out);
  out.Flush();
  return 0;
}

// --- The answers ---------------------------------------------------------------

std::string Figure(std::mt19937& random, int low, int high, int decimals) {
  std::uniform_int_distribution<int> whole(low, high);
  std::string text = std::to_string(whole(random));
  if (decimals > 0) {
    std::uniform_int_distribution<int> fraction(0, decimals == 1 ? 9 : 99);
    const std::string digits = std::to_string(fraction(random));
    text += '.';
    text.append(static_cast<std::size_t>(decimals) - std::min<std::size_t>(digits.size(), 2), '0');
    text += digits;
  }
  return text;
}

// The display question, 26 figures, the key and the another-run answer.
constexpr std::uint64_t kLinesPerAnalysis = 29;

// One analysis: the display question, the 26 figures (loaded and empty miles
// adding up), the key that ends the results, and the another-run answer.
void AppendAnalysis(std::mt19937& random, bool last, std::string& file) {
  static constexpr std::array<char, 2> kDisplays{'c', 'm'};
  const int miles = std::uniform_int_distribution<int>(1000, 3000)(random);
  const int loaded = std::uniform_int_distribution<int>(0, miles)(random);
  std::vector<std::string> lines{std::string(1, kDisplays[random() % 2]), std::to_string(miles),
                                 Figure(random, 1, 4, 2), Figure(random, 4, 7, 1)};
  for (int i = 0; i < 4; ++i) lines.push_back(Figure(random, 0, 0, 2));
  for (int i = 0; i < 5; ++i) lines.push_back(Figure(random, 0, 500, 2));
  for (int i = 0; i < 5; ++i) lines.push_back(Figure(random, 0, 3000, 0));
  lines.push_back(Figure(random, 0, 300, 0));
  lines.push_back(std::to_string(loaded));
  lines.push_back(std::to_string(miles - loaded));
  lines.push_back(Figure(random, 0, 2000, 0));
  lines.push_back(Figure(random, 0, 3, 2));
  lines.push_back(Figure(random, 0, 300, 0));
  lines.push_back(Figure(random, 0, 2, 2));
  lines.push_back(Figure(random, 0, 2, 2));
  lines.push_back(Figure(random, 0, 50000, 0));
  lines.emplace_back();  // any key: the line end
  lines.emplace_back(last ? "n" : "y");
  for (const std::string& line : lines) (file += line) += '\n';
}

std::string Answers(int analyses) {
  std::mt19937 random(2024);
  std::string file;
  for (int i = 0; i < analyses; ++i) AppendAnalysis(random, i + 1 == analyses, file);
  return file;
}

// --- Running and timing ----------------------------------------------------------

struct Run {
  double cpuSeconds = 0;
  double wallSeconds = 0;
};

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_batch: %s\n", what.c_str());
  std::exit(1);
}

// Runs `argv` with `output` as a new file (any old one is removed first,
// outside the run's own time).
Run Execute(const std::vector<std::string>& argv, const std::string& input, const std::string& output,
            const std::string& errors = "") {
  std::remove(output.c_str());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!errors.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const double start = Now();
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ) != 0) Die("cannot start " + argv[0]);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) Die("lost " + argv[0]);
  const double wall = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die(argv[0] + " did not end normally");
  return {Seconds(usage.ru_utime) + Seconds(usage.ru_stime), wall};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// FNV-1a of a file, to tell whether two builds write the same bytes.
std::pair<std::uint64_t, std::uint64_t> Fingerprint(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) Die("cannot read " + path);
  std::uint64_t hash = 14695981039346656037u;
  std::uint64_t size = 0;
  std::array<unsigned char, kChunk> buffer{};
  for (std::size_t count; (count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    size += count;
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ buffer[i]) * 1099511628211u;
  }
  std::fclose(file);
  return {size, hash};
}

struct Options {
  int analyses = 20000;
  int rounds = 9;
  std::string program = KESTROVA_BINARY;
  int counted = 0;  // analyses to count instructions over; 0: none
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--analyses") {
      options.analyses = std::max(1, std::atoi(argv[i + 1]));
    } else if (name == "--rounds") {
      options.rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (name == "--program") {
      options.program = argv[i + 1];
    } else if (name == "--instructions") {
      options.counted = std::max(0, std::atoi(argv[i + 1]));
    } else {
      Die("unknown option " + std::string(name));
    }
  }
  return options;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) Die("cannot write " + path);
  std::fclose(out);
}

// The instructions callgrind counted for one run of `argv`.
double Instructions(const std::vector<std::string>& argv, const std::string& input, const std::string& dir) {
  std::vector<std::string> counted{"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
  counted.insert(counted.end(), argv.begin(), argv.end());
  const std::string report = dir + "/callgrind.txt";
  Execute(counted, input, dir + "/counted.out", report);
  std::FILE* file = std::fopen(report.c_str(), "r");
  if (file == nullptr) Die("no report from valgrind");
  double instructions = 0;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), static_cast<int>(line.size()), file) != nullptr) {
    const char* collected = std::strstr(line.data(), "Collected : ");
    if (collected != nullptr) instructions = std::atof(collected + 12);
  }
  std::fclose(file);
  std::remove(report.c_str());
  std::remove((dir + "/counted.out").c_str());
  if (instructions <= 0) Die("valgrind counted nothing");
  return instructions;
}

std::string SelfPath();

// The lower bound padded to write exactly as many bytes as `program` writes
// for `answers`, which hold `analyses` analyses.
std::vector<std::string> PaddedBound(const std::vector<std::string>& program, const std::string& answers,
                                     const std::string& dir, int analyses) {
  const std::string programOut = dir + "/sizing.program";
  const std::string boundOut = dir + "/sizing.bound";
  Execute(program, answers, programOut);
  Execute({SelfPath(), "--lower-bound"}, answers, boundOut);
  const std::uint64_t wanted = Fingerprint(programOut).first;
  const std::uint64_t bare = Fingerprint(boundOut).first;
  std::remove(programOut.c_str());
  std::remove(boundOut.c_str());
  if (wanted < bare) Die("the program wrote less than the lower bound");
  const std::uint64_t lines = static_cast<std::uint64_t>(analyses) * kLinesPerAnalysis;
  const std::uint64_t missing = wanted - bare;
  return {SelfPath(), "--lower-bound", std::to_string(missing / lines), std::to_string(missing % lines)};
}

std::string SelfPath() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) Die("cannot find my own path");
  return {path.data(), static_cast<std::size_t>(length)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--lower-bound") {
    Padding padding;
    if (argc > 2) padding.blanks = std::min(static_cast<std::size_t>(std::atol(argv[2])), kMostBlanks - 1);
    if (argc > 3) padding.extra = static_cast<std::uint64_t>(std::atoll(argv[3]));
    return LowerBound(padding);
  }
  if (argc == 3 && std::string_view(argv[1]) == "--answers") {
    const std::string file = Answers(std::max(1, std::atoi(argv[2])));
    return std::fwrite(file.data(), 1, file.size(), stdout) == file.size() ? 0 : 1;
  }
  const Options options = Parse(argc, argv);

  std::array<char, 32> dirTemplate{};
  std::strcpy(dirTemplate.data(), "/tmp/bench_batch.XXXXXX");
  if (::mkdtemp(dirTemplate.data()) == nullptr) Die("cannot make a temporary directory");
  const std::string dir = dirTemplate.data();
  const std::string answers = dir + "/answers";
  const std::string programOut = dir + "/program.out";
  const std::string boundOut = dir + "/bound.out";
  const std::string paddedOut = dir + "/padded.out";
  WriteFile(answers, Answers(options.analyses));

  const std::vector<std::string> program{options.program};
  const std::vector<std::string> bound{SelfPath(), "--lower-bound"};
  const std::vector<std::string> padded = PaddedBound(program, answers, dir, options.analyses);

  std::vector<double> programCpu, boundCpu, paddedCpu, programWall, boundWall, paddedWall;
  for (int round = 0; round < options.rounds; ++round) {
    const Run a = Execute(program, answers, programOut);
    const Run b = Execute(bound, answers, boundOut);
    const Run c = Execute(padded, answers, paddedOut);
    programCpu.push_back(a.cpuSeconds);
    programWall.push_back(a.wallSeconds);
    boundCpu.push_back(b.cpuSeconds);
    boundWall.push_back(b.wallSeconds);
    paddedCpu.push_back(c.cpuSeconds);
    paddedWall.push_back(c.wallSeconds);
  }
  const auto [outBytes, outHash] = Fingerprint(programOut);
  const std::uint64_t boundBytes = Fingerprint(boundOut).first;
  const std::uint64_t paddedBytes = Fingerprint(paddedOut).first;
  for (const std::string& path : {answers, programOut, boundOut, paddedOut}) std::remove(path.c_str());

  const double perAnalysis = 1e6 / options.analyses;
  const double cpu = Median(programCpu);
  std::printf("%d analyses in one answer file, %d rounds in turn, each run into a new file; medians of CPU time "
              "(user+sys)\n",
              options.analyses, options.rounds);
  std::printf("  kestrova:    %8.2f us per analysis (wall %.2f), %llu bytes out, fingerprint %016llx\n",
              cpu * perAnalysis, Median(programWall) * perAnalysis, static_cast<unsigned long long>(outBytes),
              static_cast<unsigned long long>(outHash));
  std::printf("  lower bound: %8.2f us per analysis (wall %.2f), %llu bytes out\n", Median(boundCpu) * perAnalysis,
              Median(boundWall) * perAnalysis, static_cast<unsigned long long>(boundBytes));
  std::printf("  lower bound writing the same number of bytes: %.2f us per analysis (wall %.2f), %llu bytes out\n",
              Median(paddedCpu) * perAnalysis, Median(paddedWall) * perAnalysis,
              static_cast<unsigned long long>(paddedBytes));
  std::printf("  CPU time: %.2fx the same-bytes bound (goal at most 1.5x); %.2fx the bare lower bound\n",
              cpu / Median(paddedCpu), cpu / Median(boundCpu));

  if (options.counted > 1) {
    const std::string one = dir + "/one";
    const std::string many = dir + "/many";
    WriteFile(one, Answers(1));
    WriteFile(many, Answers(options.counted));
    const double oursOne = Instructions(program, one, dir);
    const double oursMany = Instructions(program, many, dir);
    const double boundOne = Instructions(PaddedBound(program, one, dir, 1), one, dir);
    const double boundMany = Instructions(PaddedBound(program, many, dir, options.counted), many, dir);
    std::remove(one.c_str());
    std::remove(many.c_str());
    const double extra = options.counted - 1;
    const double ours = (oursMany - oursOne) / extra;
    const double least = (boundMany - boundOne) / extra;
    std::printf("  instructions (callgrind) per analysis past the first, %d analyses less 1: kestrova %.0f, the "
                "same-bytes bound %.0f; %.2fx (goal at most 2x); at one analysis %.0f and %.0f\n",
                options.counted, ours, least, ours / least, oursOne, boundOne);
  }
  ::rmdir(dir.c_str());
  return 0;
}
