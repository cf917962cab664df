// The command line. The worksheet itself takes no arguments; these are the
// conventions of every command-line tool, looked at before anything else so
// that an option never touches the terminal.
#pragma once

#include <optional>

namespace kestrova::app {

// Where a run's standard output goes: the transcript, or a table of each
// analysis's answers and results (--csv).
enum class Output : unsigned char { kTranscript, kResultsTable };

struct Invocation {
  std::optional<int> status;  // set: the program ends here, with this status
  Output output = Output::kTranscript;
};

// The options are taken as getopt_long takes them (short ones grouped, long
// ones shortened where that is unambiguous, the options before any other
// argument, "--" ending them). --help and --version are actions, done
// wherever they stand; the first of them decides, and ends the program:
//   --help, -h       the usage on standard output, 0
//   --version, -V    "kestrova" and the version on standard output, 0
// --csv is a mode: the run writes the table of results. With standard input
// a terminal it is refused, as it reads its answers from a file or a pipe.
// Anything else, before any action, is a two-line complaint on standard
// error and status 2: an unknown or ambiguous option, an option given a
// value, an argument that is not an option. A failed write of the usage or
// the version is reported on standard error and gives 74, as a failed write
// of the worksheet's output does.
Invocation HandleOptions(int argc, char** argv);

}  // namespace kestrova::app
