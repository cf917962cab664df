// The command line. The worksheet itself takes no arguments; these are the
// conventions of every command-line tool, looked at before anything else so
// that an option never touches the terminal.
#pragma once

#include <optional>

namespace kestrova::app {

// With no option and no argument (or only "--"), nothing: the worksheet
// runs. Otherwise the options are taken as getopt_long takes them (short
// ones grouped, long ones shortened where that is unambiguous, the options
// before any other argument) and the first one decides the exit status:
//   --help, -h       the usage on standard output, 0
//   --version, -V    "kestrova" and the version on standard output, 0
//   anything else    a two-line complaint on standard error, 2: an unknown
//                    or ambiguous option, an option given a value, an
//                    argument that is not an option
// A failed write of the usage or the version is reported on standard error
// and gives 74, as a failed write of the worksheet's output does.
std::optional<int> HandleOptions(int argc, char** argv);

}  // namespace kestrova::app
