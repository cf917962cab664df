#include "app/options.h"

#include "app/endings.h"
#include "console/host/write_all.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrova::app {
namespace {

// The options, for getopt_long: each long one with its short letter.
// The options, for getopt_long: each long one with its short letter, or
// with a value of its own above every character where it has none.
constexpr int kCsv = 256;
constexpr std::array<option, 4> kLongOptions = {{
    {"csv", no_argument, nullptr, kCsv},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* kShortOptions = "hV";

constexpr std::string_view kUsage =
    "Usage: kestrova [--csv] [--help | --version]\n"
    "\n"
    "A yearly cost and earnings worksheet for truck owner-operators, on an\n"
    "80-column by 25-row character screen: 26 questions, four yearly results.\n"
    "\n"
    "  kestrova                                 to answer in this terminal\n"
    "  kestrova < answers.txt > transcript.txt  to take the answers from a file,\n"
    "                                           one a line, and write the transcript\n"
    "  kestrova --csv < answers.txt > results.csv\n"
    "                                           to write a table of the answers and\n"
    "                                           results instead, a row an analysis\n"
    "\n"
    "Options:\n"
    "      --csv       write the table (CSV) in place of the transcript; the\n"
    "                  answers come from a file or a pipe\n"
    "  -h, --help      show this help and end\n"
    "  -V, --version   show the version and end\n"
    "\n"
    "The manual page tells the rest: man kestrova\n";

constexpr std::string_view kCsvNeedsAnswers =
    "option '--csv' reads its answers from a file or a pipe";

constexpr std::string_view kVersion = "kestrova " KESTROVA_VERSION "\n";

int Print(std::string_view text) {
  if (console::host::WriteAll(STDOUT_FILENO, text)) return console::RuleOf(console::Ending::kNormal).status;
  return EndWith(console::Ending::kOutputFailed, std::strerror(errno));
}

int Refuse(const std::string& complaint) { return EndWith(console::Ending::kRefusedCommandLine, complaint); }

// The long option whose short letter is `letter`; null for none (and for 0).
const option* LongOptionWith(int letter) {
  for (const option& known : kLongOptions) {
    if (known.name != nullptr && letter != 0 && known.val == letter) return &known;
  }
  return nullptr;
}

// What was wrong where getopt_long stopped ('?'), in the program's own
// words (getopt's own follow the locale). `letter` is an unknown short
// option, or the letter of a long option given a value, or 0 for a long
// option that is unknown or ambiguous: `argument`, the one just read.
std::string Complaint(int letter, std::string_view argument) {
  if (const option* known = LongOptionWith(letter)) return "option '--" + std::string(known->name) + "' takes no value";
  if (letter != 0) return "unknown option '-" + std::string(1, static_cast<char>(letter)) + "'";
  std::string_view name = argument.substr(2);
  name = name.substr(0, name.find('='));
  const auto matches = std::count_if(kLongOptions.begin(), kLongOptions.end(), [name](const option& known) {
    return known.name != nullptr && std::string_view(known.name).starts_with(name);
  });
  return (matches > 1 ? "ambiguous option '" : "unknown option '") + std::string(argument) + "'";
}

}  // namespace

Invocation HandleOptions(int argc, char** argv) {
  opterr = 0;  // the complaints are the program's own
  Invocation invocation;
  for (;;) {
    const int letter = getopt_long(argc, argv, kShortOptions, kLongOptions.data(), nullptr);
    if (letter == -1) break;
    if (letter == kCsv) {
      invocation.output = Output::kResultsTable;
      continue;
    }
    if (letter == 'h') return {Print(kUsage)};
    if (letter == 'V') return {Print(kVersion)};
    return {Refuse(Complaint(optopt, argv[optind - 1]))};
  }
  if (optind < argc) return {Refuse("unexpected argument '" + std::string(argv[optind]) + "'")};
  if (invocation.output == Output::kResultsTable && ::isatty(STDIN_FILENO) == 1) {
    return {Refuse(std::string(kCsvNeedsAnswers))};
  }
  return invocation;
}

}  // namespace kestrova::app
