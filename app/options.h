// The command line. The worksheet itself takes no arguments; these are the
// conventions of every command-line tool, looked at before anything else so
// that an option never touches the terminal.
#pragma once

#include <optional>

namespace kestrova::app {

// With no argument, nothing: the worksheet runs. Otherwise acts on the
// arguments and gives the exit status to end with:
//   --help, -h       the usage on standard output, 0
//   --version, -V    "kestrova" and the version on standard output, 0
//   anything else    a two-line complaint on standard error, 2
// A failed write of the usage or the version is reported on standard error
// and gives 74, as a failed write of the worksheet's output does.
std::optional<int> HandleOptions(int argc, const char* const* argv);

}  // namespace kestrova::app
