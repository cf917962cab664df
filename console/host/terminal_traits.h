// What the terminal can show, read from the environment: whether it takes
// UTF-8, how it is given the display's sixteen colours, whether an erase
// fills with the current background, how it sets cursor shapes, and whether
// it takes control sequences at all. Every trait that depends on TERM comes
// from one table of terminal families (terminal_traits.cpp).
#pragma once

#include <cstdint>
#include <functional>

namespace kestrova::console::host {

// How the display's colour numbers 0 to 15 (the PC's text palette) are sent.
enum class ColourKind : std::uint8_t {
  kSixteen,     // the terminal's own sixteen: SGR 30-37, 90-97, 40-47
  kEight,       // the terminal's own eight, bright foregrounds as bold + 30-37
  kNearest256,  // the nearest entries of the 256-colour palette: 38;5;n, 48;5;n
  kDirect,      // the PC's own RGB: 38;2;r;g;b, 48;2;r;g;b
};

enum class CursorCodes : std::uint8_t {
  kDecscusr,      // ESC [ N SP q
  kLinuxConsole,  // the Linux console's ESC [ ? N c
};

struct TerminalTraits {
  bool utf8 = true;
  ColourKind colours = ColourKind::kSixteen;
  // ED, EL and ECH fill the erased cells with the current background
  // (background colour erase); otherwise they are erased only in the default colours.
  bool colourErase = false;
  CursorCodes cursor = CursorCodes::kDecscusr;
  bool noControlSequences = false;
};

// Looks up one environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// UTF-8 when the first set one of LC_ALL, LC_CTYPE and LANG names a UTF-8
// locale; when it names a locale without a code set, that locale's code set
// as the C library reports it. No variable at all means the C locale.
bool LocaleIsUtf8(const EnvironmentLookup& lookup);

// Everything TERM, TMUX, STY and COLORTERM say, from the family table; the
// locale from LocaleIsUtf8. An unset TERM is taken as an ANSI terminal.
TerminalTraits DetectTraits(const EnvironmentLookup& lookup);

}  // namespace kestrova::console::host
