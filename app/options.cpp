#include "app/options.h"

#include "app/endings.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace kestrova::app {
namespace {

enum class Request { kHelp, kVersion };

struct Option {
  std::string_view longName;
  std::string_view shortName;
  Request request;
};

constexpr std::array kOptions = {
    Option{"--help", "-h", Request::kHelp},
    Option{"--version", "-V", Request::kVersion},
};

constexpr std::string_view kUsage =
    "Usage: kestrova [--help | --version]\n"
    "\n"
    "A yearly cost and earnings worksheet for truck owner-operators, on an\n"
    "80-column by 25-row character screen: 26 questions, four yearly results.\n"
    "\n"
    "  kestrova                                 to answer in this terminal\n"
    "  kestrova < answers.txt > transcript.txt  to take the answers from a file,\n"
    "                                           one a line, and write the transcript\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this help and end\n"
    "  -V, --version   show the version and end\n"
    "\n"
    "The manual page tells the rest: man kestrova\n";

constexpr std::string_view kVersion = "kestrova " KESTROVA_VERSION "\n";

int Print(std::string_view text) {
  if (WriteAll(STDOUT_FILENO, text)) return console::RuleOf(console::Ending::kNormal).status;
  return EndWith(console::Ending::kOutputFailed, std::strerror(errno));
}

int ReportUnknown(std::string_view argument) { return EndWith(console::Ending::kUnknownOption, argument); }

const Option* Find(std::string_view argument) {
  const auto* found = std::find_if(kOptions.begin(), kOptions.end(), [argument](const Option& option) {
    return argument == option.longName || argument == option.shortName;
  });
  return found != kOptions.end() ? found : nullptr;
}

}  // namespace

std::optional<int> HandleOptions(int argc, const char* const* argv) {
  if (argc < 2) return std::nullopt;
  const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  // Every argument must be an option; the first one says what to do.
  for (std::string_view argument : arguments) {
    if (Find(argument) == nullptr) return ReportUnknown(argument);
  }
  return Find(arguments.front())->request == Request::kHelp ? Print(kUsage) : Print(kVersion);
}

}  // namespace kestrova::app
