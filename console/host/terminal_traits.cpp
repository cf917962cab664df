#include "console/host/terminal_traits.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::console::host {
namespace {

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

// The code set of a locale named without one ("en_US"), as the C library
// has it; the process's own locale is put back afterwards.
bool CodesetOfLocaleIsUtf8(const char* name) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, name) != nullptr) {
    utf8 = Lowercase(nl_langinfo(CODESET)).find("utf") != std::string::npos;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

bool IsSet(const char* value) noexcept { return value != nullptr && *value != '\0'; }

// How far a variant of the name and COLORTERM may change a family's colours.
enum class ColourHints : std::uint8_t {
  kAll,  // a variant naming its colours ("-256color"), and COLORTERM=truecolor or 24bit
  // A variant naming fewer colours alone, never direct colour: GNU screen
  // (4.x) has none, and passes on the COLORTERM of the terminal outside.
  kFewerOnly,
  kNone,  // neither: the family's colours are what it has
};

// A TERM family: TERM is the name alone or the name followed by '-' or '.'
// and a variant ("xterm-256color", "rxvt-unicode", "linux.c"); the longest
// name that matches is the family.
struct TerminalFamily {
  std::string_view name;
  bool colourErase;
  ColourKind colours;  // unless a variant or COLORTERM says more
  ColourHints hints;
  CursorCodes cursor = CursorCodes::kDecscusr;
  bool controlSequences = true;
};

using enum ColourKind;
using enum ColourHints;

constexpr std::array<TerminalFamily, 16> kFamilies = {{
    // Every terminal that answers to xterm's name today takes 256 colours.
    {"xterm", true, kNearest256, kAll},
    // These take direct colour, whatever variant of their name they use.
    {"xterm-kitty", true, kDirect, kAll},
    {"xterm-ghostty", true, kDirect, kAll},
    {"kitty", true, kDirect, kAll},
    {"alacritty", true, kDirect, kAll},
    {"foot", true, kDirect, kAll},
    {"wezterm", true, kDirect, kAll},
    {"vte", true, kDirect, kAll},
    {"gnome", true, kDirect, kAll},
    // Both multiplexers take 256 colours themselves, whatever the terminal
    // outside takes, and translate them for it.
    {"tmux", true, kNearest256, kAll},
    {"rxvt", true, kSixteen, kAll},  // also rxvt-unicode, which has 88 colours
    // The console's palette is the PC's own; it has eight foregrounds and its own cursor shapes.
    {"linux", true, kEight, kNone, CursorCodes::kLinuxConsole},
    // GNU screen erases in colour only with its "bce" option.
    {"screen", false, kNearest256, kFewerOnly},
    {"vt100", false, kSixteen, kNone},
    {"ansi", false, kSixteen, kNone},  // also what an unset TERM is taken for
    {"dumb", false, kSixteen, kNone, CursorCodes::kDecscusr, false},
}};

// A name of no known family: colours as its variant or COLORTERM says.
constexpr TerminalFamily kUnknownFamily{"", false, kSixteen, kAll};

// Variants of a name that say how many colours the terminal takes.
struct ColourVariant {
  std::string_view suffix;
  ColourKind colours;
};
constexpr std::array<ColourVariant, 6> kColourVariants = {{
    {"-256color", kNearest256},
    {"-direct", kDirect},
    {"-88color", kSixteen},
    {"-16color", kSixteen},
    {"-8color", kSixteen},
    {"-color", kSixteen},
}};

bool NamesFamily(std::string_view term, std::string_view family) noexcept {
  if (!term.starts_with(family)) return false;
  return term.size() == family.size() || term[family.size()] == '-' || term[family.size()] == '.';
}

constexpr const TerminalFamily& Family(std::string_view name) {
  for (const TerminalFamily& family : kFamilies) {
    if (family.name == name) return family;
  }
  throw "no such family";  // fails the constant evaluation
}

const TerminalFamily& FamilyFor(const EnvironmentLookup& lookup) {
  const char* term = lookup("TERM");
  if (!IsSet(term)) return Family("ansi");
  const TerminalFamily* found = &kUnknownFamily;
  for (const TerminalFamily& family : kFamilies) {
    if (NamesFamily(term, family.name) && family.name.size() > found->name.size()) found = &family;
  }
  // tmux's default TERM is screen; GNU screen sets STY in its windows.
  if (found->name == "screen" && IsSet(lookup("TMUX")) && !IsSet(lookup("STY"))) return Family("tmux");
  return *found;
}

bool ColortermSaysDirect(const EnvironmentLookup& lookup) {
  const char* colourTerm = lookup("COLORTERM");
  if (colourTerm == nullptr) return false;
  const std::string_view colours = colourTerm;
  return colours == "truecolor" || colours == "24bit";
}

ColourKind ColoursFor(const TerminalFamily& family, std::string_view term, bool colortermDirect) {
  if (family.hints == kNone || family.colours == kDirect) return family.colours;
  if (family.hints == kAll && colortermDirect) return kDirect;
  for (const ColourVariant& variant : kColourVariants) {
    if (!term.ends_with(variant.suffix)) continue;
    if (family.hints == kFewerOnly && variant.colours != kSixteen) break;
    return variant.colours;
  }
  return family.colours;
}

}  // namespace

bool LocaleIsUtf8(const EnvironmentLookup& lookup) {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = lookup(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string name = Lowercase(value);
    if (name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos) return true;
    if (name == "c" || name == "posix" || name.find('.') != std::string::npos) return false;
    return CodesetOfLocaleIsUtf8(value);
  }
  return false;
}

TerminalTraits DetectTraits(const EnvironmentLookup& lookup) {
  const TerminalFamily& family = FamilyFor(lookup);
  const char* term = lookup("TERM");
  const ColourKind colours = ColoursFor(family, term != nullptr ? term : "", ColortermSaysDirect(lookup));
  // A terminal that takes direct colour is a modern emulator, and those erase
  // in the current background.
  return TerminalTraits{.utf8 = LocaleIsUtf8(lookup),
                        .colours = colours,
                        .colourErase = family.colourErase || colours == kDirect,
                        .cursor = family.cursor,
                        .noControlSequences = !family.controlSequences};
}

}  // namespace kestrova::console::host
