// What the terminal can show, read from the environment: whether it takes
// UTF-8, whether it has sixteen foreground colours or only eight, whether an
// erase fills with the current background, how it sets cursor shapes, and
// whether it takes control sequences at all.
#pragma once

#include <functional>

namespace kestrova::console::host {

struct TerminalTraits {
  bool utf8 = true;
  bool eightColours = false;  // bright foregrounds as bold + 30-37
  // ED, EL and ECH fill the erased cells with the current background
  // (background colour erase); otherwise they are erased only in the default colours.
  bool colourErase = false;
  // Cursor shapes by the Linux console's ESC [ ? N c instead of DECSCUSR.
  bool linuxCursor = false;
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

// The terminal erases in the current background: TERM names a family known
// to (xterm and its kin, VTE, kitty, Alacritty, foot, WezTerm, tmux, rxvt, the
// Linux console); TERM=screen inside tmux (TMUX set, STY not); or TERM names no
// known family and COLORTERM says "truecolor" or "24bit", which only modern
// emulators set. GNU screen and anything else get written blanks.
bool ErasesInColour(const EnvironmentLookup& lookup);

// TERM says the terminal takes no control sequences ("dumb"). An unset TERM
// is taken as an ANSI terminal.
bool TakesNoControlSequences(const EnvironmentLookup& lookup);

TerminalTraits DetectTraits(const EnvironmentLookup& lookup);

}  // namespace kestrova::console::host
