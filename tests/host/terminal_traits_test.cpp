#include "console/host/terminal_traits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kestrova::console::host {
namespace {

using Environment = std::map<std::string, std::string>;

TerminalTraits TraitsFor(const Environment& environment) {
  return DetectTraits([&environment](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

TEST(TerminalTraits, Utf8FromTheLocaleVariables) {
  struct Case {
    const char* name;
    Environment environment;
    bool utf8;
  };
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
  for (const Case& c : cases) EXPECT_EQ(TraitsFor(c.environment).utf8, c.utf8) << c.name;
}

TEST(TerminalTraits, EightColoursOnlyOnTheLinuxConsole) {
  struct Case {
    const char* term;  // null: TERM not set
    bool eight;
  };
  const Case cases[] = {
      {"linux", true}, {"linux-c", true}, {"xterm-256color", false}, {"screen", false},
      {"tmux-256color", false}, {"", false}, {nullptr, false},
  };
  for (const Case& c : cases) {
    Environment environment;
    if (c.term != nullptr) environment["TERM"] = c.term;
    EXPECT_EQ(TraitsFor(environment).eightColours, c.eight) << (c.term != nullptr ? c.term : "(unset)");
  }
}

TEST(TerminalTraits, ErasesInColourWhereTheTerminalIsKnownToDoIt) {
  struct Case {
    const char* name;
    Environment environment;
    bool colourErase;
  };
  const Case cases[] = {
      {"xterm", {{"TERM", "xterm"}}, true},
      {"xterm-256color", {{"TERM", "xterm-256color"}}, true},
      {"kitty", {{"TERM", "xterm-kitty"}}, true},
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

TEST(TerminalTraits, LinuxCursorShapesOnlyOnTheLinuxConsole) {
  for (const char* term : {"linux", "linux-16color", "xterm-256color", "tmux-256color", "vt100"}) {
    const bool linux = std::string_view(term).starts_with("linux");
    EXPECT_EQ(TraitsFor({{"TERM", term}}).linuxCursor, linux) << term;
  }
}

TEST(TerminalTraits, NoControlSequencesOnlyForADumbTerminal) {
  struct Case {
    const char* term;  // null: TERM not set, taken as an ANSI terminal
    bool none;
  };
  const Case cases[] = {{"dumb", true}, {"xterm", false}, {"vt100", false}, {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    Environment environment;
    if (c.term != nullptr) environment["TERM"] = c.term;
    EXPECT_EQ(TraitsFor(environment).noControlSequences, c.none) << (c.term != nullptr ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace kestrova::console::host
