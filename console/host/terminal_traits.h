// What the terminal can show, read from the environment: whether it takes
// UTF-8, whether it has sixteen foreground colours or only eight, and whether
// it takes control sequences at all.
#pragma once

#include <functional>

namespace kestrova::console::host {

struct TerminalTraits {
  bool utf8 = true;
  bool eightColours = false;  // bright foregrounds as bold + 30-37
  bool noControlSequences = false;
};

// Looks up one environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// UTF-8 when the first set one of LC_ALL, LC_CTYPE and LANG names a UTF-8
// locale; when it names a locale without a code set, that locale's code set
// as the C library reports it. No variable at all means the C locale.
bool LocaleIsUtf8(const EnvironmentLookup& lookup);

// TERM names the Linux console, which knows only eight foreground colours.
bool HasOnlyEightColours(const EnvironmentLookup& lookup);

// TERM says the terminal takes no control sequences ("dumb"). An unset TERM
// is taken as an ANSI terminal.
bool TakesNoControlSequences(const EnvironmentLookup& lookup);

TerminalTraits DetectTraits(const EnvironmentLookup& lookup);

}  // namespace kestrova::console::host
