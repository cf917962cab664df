/*
 * Checks what is detected about a terminal from its environment variables: UTF-8 text, colours,
 * erasing in colour, cursor codes and whether control sequences are ruled out. Each test holds a
 * table of made-up environments with the results expected, and a loop passes every row through
 * TraitsFor, which hands the map to DetectTraits as a lookup function in place of the process's
 * own variables. Rows share no state, so their order is free and a new case is one more row.
 * Several rows differ from another by a single variable, which shows what that variable decides.
 */
#include "console/host/terminal_traits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kestrova::console::host {
namespace {

using Environment = std::map<std::string, std::string>;

// The lambda captures the map by reference and returns pointers into its strings, so the map has
// to stay alive and unchanged while DetectTraits runs. A temporary passed as the argument does, as
// it lives to the end of the caller's full expression.
TerminalTraits TraitsFor(const Environment& environment) {
  return DetectTraits([&environment](const char* name) -> const char* {
    // A lookup by find adds nothing to the map, so a variable that is not set stays apart from one
    // set to an empty string.
    const auto found = environment.find(name);
    // Null means not set, as with getenv; a variable set to "" gives a pointer to an empty string
    // instead.
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

TEST(TerminalTraits, Utf8FromTheLocaleVariables) {
  struct Case {
    const char* name;
    Environment environment;
    bool utf8;
  };
  // The first variable that is not empty, in the order LC_ALL, LC_CTYPE, LANG, decides alone. With
  // LC_ALL=C and LANG=en_US.UTF-8 the answer is false, as LANG is never consulted; with LC_ALL and
  // LC_CTYPE both "" it falls through to fr_FR.UTF-8 and is true.
  const Case cases[] = {
      {"nothing set: the C locale", {}, false},
      {"LANG", {{"LANG", "en_US.UTF-8"}}, true},
      {"lower case, no hyphen", {{"LANG", "de_DE.utf8"}}, true},
      {"LC_ALL comes first", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, false},
      {"then LC_CTYPE", {{"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, true},
      {"empty ones do not count", {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "fr_FR.UTF-8"}}, true},
      {"POSIX", {{"LANG", "POSIX"}}, false},
      {"another code set", {{"LANG", "en_US.ISO-8859-1"}}, false},
  };
  // EXPECT rather than ASSERT lets the later rows run after a failure, and the name tells which
  // row failed, since all of them report this same line.
  for (const Case& c : cases) EXPECT_EQ(TraitsFor(c.environment).utf8, c.utf8) << c.name;
}

// How the PC's colours are sent: direct colour where COLORTERM says the
// terminal takes it or its family is known to; the nearest of 256 for
// "-256color" names, plain xterm and both multiplexers, GNU screen never in
// direct colour; the terminal's own sixteen elsewhere; the Linux console,
// vt100 and ansi keep their own whatever COLORTERM says.
TEST(TerminalTraits, ColoursByFamilyVariantAndColorterm) {
  using enum ColourKind;
  struct Case {
    const char* name;
    Environment environment;
    ColourKind colours;
  };
  // The rows with TERM=screen and COLORTERM=truecolor belong together: alone they give
  // kNearest256, with TMUX set kDirect, and with STY set as well kNearest256 again, so STY
  // outweighs TMUX. A suffix can also lower a family's colours: xterm gives kNearest256,
  // xterm-16color kSixteen. COLORTERM=yes changes nothing, and without TERM even truecolor leaves
  // kSixteen.
  const Case cases[] = {
      {"xterm-256color", {{"TERM", "xterm-256color"}}, kNearest256},
      {"plain xterm", {{"TERM", "xterm"}}, kNearest256},
      {"tmux-256color", {{"TERM", "tmux-256color"}}, kNearest256},
      {"screen-256color", {{"TERM", "screen-256color"}}, kNearest256},
      {"an unknown -256color name", {{"TERM", "st-256color"}}, kNearest256},
      {"xterm-256color, COLORTERM=truecolor", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, kDirect},
      {"tmux-256color, COLORTERM=24bit", {{"TERM", "tmux-256color"}, {"COLORTERM", "24bit"}}, kDirect},
      {"unknown name, COLORTERM=truecolor", {{"TERM", "ghostty"}, {"COLORTERM", "truecolor"}}, kDirect},
      {"kitty", {{"TERM", "xterm-kitty"}}, kDirect},
      {"foot", {{"TERM", "foot"}}, kDirect},
      {"VTE", {{"TERM", "vte-256color"}}, kDirect},
      {"a -direct name", {{"TERM", "xterm-direct"}}, kDirect},
      {"xterm naming fewer colours", {{"TERM", "xterm-16color"}}, kSixteen},
      {"COLORTERM of another kind", {{"TERM", "xterm-256color"}, {"COLORTERM", "yes"}}, kNearest256},
      {"tmux", {{"TERM", "tmux"}}, kNearest256},
      {"tmux naming fewer colours", {{"TERM", "tmux-16color"}}, kSixteen},
      {"rxvt-unicode, 88 colours", {{"TERM", "rxvt-unicode"}}, kSixteen},
      {"screen", {{"TERM", "screen"}}, kNearest256},
      {"GNU screen, COLORTERM from outside", {{"TERM", "screen"}, {"COLORTERM", "truecolor"}}, kNearest256},
      {"GNU screen naming an outside terminal", {{"TERM", "screen.rxvt"}}, kNearest256},
      {"GNU screen naming direct colour", {{"TERM", "screen-direct"}, {"STY", "1.pts"}}, kNearest256},
      {"GNU screen naming fewer colours", {{"TERM", "screen-16color"}}, kSixteen},
      {"tmux with TERM=screen", {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, kNearest256},
      {"tmux with TERM=screen, COLORTERM=truecolor",
       {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}, {"COLORTERM", "truecolor"}},
       kDirect},
      {"GNU screen inside tmux, COLORTERM=truecolor",
       {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}, {"STY", "1.pts"}, {"COLORTERM", "truecolor"}},
       kNearest256},
      {"unknown name", {{"TERM", "vt220"}}, kSixteen},
      {"TERM not set", {{"COLORTERM", "truecolor"}}, kSixteen},
      {"vt100, COLORTERM set", {{"TERM", "vt100"}, {"COLORTERM", "truecolor"}}, kSixteen},
      {"ansi, COLORTERM set", {{"TERM", "ansi"}, {"COLORTERM", "truecolor"}}, kSixteen},
      {"Linux console", {{"TERM", "linux"}}, kEight},
      {"Linux console, COLORTERM set", {{"TERM", "linux"}, {"COLORTERM", "truecolor"}}, kEight},
      {"Linux console variant", {{"TERM", "linux-16color"}}, kEight},
  };
  for (const Case& c : cases) EXPECT_EQ(TraitsFor(c.environment).colours, c.colours) << c.name;
}

// Every trait of a family comes from its one row: the Linux console's
// variants ("linux-c", "linux.c") all get its colour erase, its eight
// colours and its cursor shapes.
TEST(TerminalTraits, EveryTraitOfAFamilyTogether) {
  struct Case {
    const char* term;
    ColourKind colours;
    bool colourErase;
    CursorCodes cursor;
  };
  // A family's name must end there or be followed by a separator: "linux-c" and "linux.c" match,
  // while "linuxish" runs on with a letter and gets the same three values as vt100.
  const Case cases[] = {
      {"linux", ColourKind::kEight, true, CursorCodes::kLinuxConsole},
      {"linux-c", ColourKind::kEight, true, CursorCodes::kLinuxConsole},
      {"linux.c", ColourKind::kEight, true, CursorCodes::kLinuxConsole},
      {"linuxish", ColourKind::kSixteen, false, CursorCodes::kDecscusr},  // not of the family
      {"xterm-256color", ColourKind::kNearest256, true, CursorCodes::kDecscusr},
      {"xterm-kitty", ColourKind::kDirect, true, CursorCodes::kDecscusr},
      {"vt100", ColourKind::kSixteen, false, CursorCodes::kDecscusr},
  };
  for (const Case& c : cases) {
    // Names the terminal in a failure of any of the three checks below, which carry no message of
    // their own.
    SCOPED_TRACE(c.term);
    // TERM is the only variable set, so the name alone has to yield all three traits, and the
    // checks read one and the same result.
    const TerminalTraits traits = TraitsFor({{"TERM", c.term}});
    EXPECT_EQ(traits.colours, c.colours);
    EXPECT_EQ(traits.colourErase, c.colourErase);
    EXPECT_EQ(traits.cursor, c.cursor);
  }
}

TEST(TerminalTraits, ErasesInColourWhereTheTerminalIsKnownToDoIt) {
  struct Case {
    const char* name;
    Environment environment;
    // Whether erased cells take the current background colour instead of the terminal's default
    // one.
    bool colourErase;
  };
  // COLORTERM=truecolor vouches for an unknown name: ghostty with it gives true, vt220 without it
  // false. It does not do so for GNU screen or when TERM is not set. TERM=screen turns true with
  // TMUX set and false again once STY is there too. "xtermx" gets nothing from xterm, as a shared
  // beginning is not enough.
  const Case cases[] = {
      {"xterm", {{"TERM", "xterm"}}, true},
      {"xterm-256color", {{"TERM", "xterm-256color"}}, true},
      {"kitty", {{"TERM", "xterm-kitty"}}, true},
      {"kitty by its own name", {{"TERM", "kitty"}}, true},
      {"Ghostty", {{"TERM", "xterm-ghostty"}}, true},
      {"VTE", {{"TERM", "vte-256color"}}, true},
      {"GNOME Terminal", {{"TERM", "gnome-256color"}}, true},
      {"plain rxvt", {{"TERM", "rxvt"}}, true},
      {"rxvt-unicode", {{"TERM", "rxvt-unicode-256color"}}, true},
      {"tmux's own", {{"TERM", "tmux-256color"}}, true},
      {"Alacritty", {{"TERM", "alacritty"}}, true},
      {"foot", {{"TERM", "foot"}}, true},
      {"WezTerm", {{"TERM", "wezterm"}}, true},
      {"Linux console", {{"TERM", "linux"}}, true},
      {"GNU screen", {{"TERM", "screen-256color"}}, false},
      {"screen.xterm", {{"TERM", "screen.xterm-256color"}}, false},
      {"tmux with TERM=screen", {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, true},
      {"GNU screen inside tmux", {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}, {"STY", "1.pts"}}, false},
      {"GNU screen, COLORTERM passed through", {{"TERM", "screen"}, {"COLORTERM", "truecolor"}}, false},
      {"unknown name, truecolor emulator", {{"TERM", "ghostty"}, {"COLORTERM", "truecolor"}}, true},
      {"unknown name", {{"TERM", "vt220"}}, false},
      {"a name that only begins like a known one", {{"TERM", "xtermx"}}, false},
      {"TERM not set", {{"COLORTERM", "24bit"}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TraitsFor(c.environment).colourErase, c.colourErase) << c.name;
}

TEST(TerminalTraits, NoControlSequencesOnlyForADumbTerminal) {
  struct Case {
    const char* term;  // null: TERM not set, taken as an ANSI terminal
    bool none;
  };
  // An empty TERM and one not set are separate rows because the lookup answers them differently,
  // "" against null; neither counts as dumb.
  const Case cases[] = {{"dumb", true}, {"xterm", false}, {"vt100", false}, {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    Environment environment;
    // The null row must leave TERM out of the map: a std::string cannot be made from a null
    // pointer, and an entry of any kind would make the variable count as set.
    if (c.term != nullptr) environment["TERM"] = c.term;
    EXPECT_EQ(TraitsFor(environment).noControlSequences, c.none) << (c.term != nullptr ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace kestrova::console::host
