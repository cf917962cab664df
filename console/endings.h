// Every way the program ends, in one table: the exit status a script sees,
// whether a terminal user gets the end pause, and what the program says.
// The console ends by these rows, the host reports what happened (a
// HostFault) and the entry point turns that into its row; the command line
// ends by them too. A script that runs the worksheet from a file of answers
// must be able to tell a completed run from a truncated input or an
// overflow, so an error ends with its own number rather than with 0.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "console/host_fault.h"

namespace kestrova::console {

enum class Ending : unsigned char {
  kNormal,
  kRefusedCommandLine,
  kRuntimeError,
  kNoControlSequences,
  kOutputFailed,
  kInputFailed,
  kTerminalLost,
  kBreak,
  kUtf16Input,
};

// Where an ending's message goes.
enum class Said : unsigned char {
  kNothing,
  kOnTheScreen,       // at the cursor, or on redirected output (console)
  kOnStandardError,   // before anything else, or once the terminal is restored
};

struct EndingRule {
  Ending ending;
  std::string_view name;
  int status;  // kStatusOfTheError: the run-time error's own number
  bool endPause;  // on a terminal, the pause before the screen goes
  Said said;
  // "{}" stands for what the ending names: the complaint about the command
  // line, the system's reason, the error and its place.
  std::string_view message;
  std::optional<HostFault::Kind> fault = std::nullopt;  // the host's report that ends so
};

inline constexpr int kStatusOfTheError = -1;

inline constexpr std::array kEndings = {
    EndingRule{Ending::kNormal, "normal end", 0, false, Said::kNothing, ""},
    EndingRule{Ending::kRefusedCommandLine, "refused command line", 2, false, Said::kOnStandardError,
               "kestrova: {}\nTry 'kestrova --help'.\n"},
    EndingRule{Ending::kRuntimeError, "run-time error", kStatusOfTheError, true, Said::kOnTheScreen,
               "{} in module {} at address {}"},
    EndingRule{Ending::kNoControlSequences, "terminal without control sequences", 69, false,
               Said::kOnStandardError,
               "kestrova: this terminal takes no control sequences (TERM=dumb); run it in one that does, "
               "or give the answers from a file: kestrova < answers.txt > transcript.txt\n",
               HostFault::Kind::kNoControlSequences},
    EndingRule{Ending::kOutputFailed, "output failed", 74, false, Said::kOnStandardError,
               "kestrova: cannot write the output: {}\n", HostFault::Kind::kOutputFailed},
    EndingRule{Ending::kInputFailed, "input failed", 74, false, Said::kOnStandardError,
               "kestrova: cannot read the input: {}\n", HostFault::Kind::kInputFailed},
    EndingRule{Ending::kTerminalLost, "terminal lost", 129, false, Said::kNothing, ""},
    EndingRule{Ending::kBreak, "break", 130, true, Said::kOnTheScreen, "*Break*"},
    // Redirected input that starts with a UTF-16 byte-order mark, before
    // anything is shown: every other byte of it would be a key of its own.
    EndingRule{Ending::kUtf16Input, "UTF-16 input", 65, false, Said::kOnStandardError,
               "kestrova: the answers are UTF-16 text; save them as plain text and run again\n"},
};

constexpr const EndingRule& RuleOf(Ending ending) { return kEndings[static_cast<std::size_t>(ending)]; }

consteval bool RowsInTheOrderOfTheirNames() {
  for (std::size_t i = 0; i < kEndings.size(); ++i) {
    if (static_cast<std::size_t>(kEndings[i].ending) != i) return false;
  }
  return true;
}
static_assert(RowsInTheOrderOfTheirNames(), "RuleOf indexes the table by the ending");

// The ending of a host's report: the row that names its kind. Worked out for
// every kind when the program is built, so a kind without a row is a build
// that fails here, not a status chosen for it.
constexpr Ending EndingOfFault(HostFault::Kind kind) {
  for (const EndingRule& rule : kEndings) {
    if (rule.fault == kind) return rule.ending;
  }
  throw "every HostFault kind has its row in kEndings";  // not a constant: the build stops
}
inline constexpr auto kFaultEndings = [] {
  std::array<Ending, static_cast<std::size_t>(HostFault::Kind::kCount)> endings{};
  for (std::size_t kind = 0; kind < endings.size(); ++kind) {
    endings[kind] = EndingOfFault(static_cast<HostFault::Kind>(kind));
  }
  return endings;
}();

// Says `message` piece by piece, each "{}" replaced in turn by the next of
// `parts`; allocates nothing, so an ending for want of memory can use it.
template <typename Say>
void SayMessage(std::string_view message, std::initializer_list<std::string_view> parts, Say say) {
  const auto* part = parts.begin();
  for (std::size_t hole = message.find("{}"); hole != std::string_view::npos && part != parts.end();
       hole = message.find("{}")) {
    say(message.substr(0, hole));
    say(*part++);
    message.remove_prefix(hole + 2);
  }
  say(message);
}

// How a program ends when its host cannot carry on: the row of the fault's
// ending, and the system's reason that its message names.
struct FaultEnding {
  Ending ending;
  std::string_view reason;
};
FaultEnding EndingFor(const HostFault& fault) noexcept;

// Exit statuses, for those who name them.
namespace exit_status {
inline constexpr int kNormal = RuleOf(Ending::kNormal).status;
inline constexpr int kBreak = RuleOf(Ending::kBreak).status;                // as a shell reports an interrupted command
inline constexpr int kTerminalLost = RuleOf(Ending::kTerminalLost).status;  // the terminal hung up or failed
inline constexpr int kUtf16Input = RuleOf(Ending::kUtf16Input).status;      // the answers are UTF-16 text
}  // namespace exit_status

}  // namespace kestrova::console
