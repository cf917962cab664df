#include "console/host/terminal_traits.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <clocale>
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

// TERM families by name: the name alone or followed by '-' or '.' and a variant.
struct TerminalFamily {
  std::string_view name;
  bool colourErase;
};
constexpr std::array<TerminalFamily, 11> kFamilies = {{
    {"xterm", true},  // also xterm-256color, xterm-kitty, xterm-ghostty...
    {"vte", true},
    {"gnome", true},
    {"kitty", true},
    {"alacritty", true},
    {"foot", true},
    {"wezterm", true},
    {"tmux", true},
    {"rxvt", true},  // also rxvt-unicode
    {"linux", true},
    {"screen", false},  // GNU screen erases in colour only with its "bce" option
}};

bool NamesFamily(std::string_view term, std::string_view family) noexcept {
  if (!term.starts_with(family)) return false;
  return term.size() == family.size() || term[family.size()] == '-' || term[family.size()] == '.';
}

const TerminalFamily* FamilyOf(const char* term) noexcept {
  if (term == nullptr) return nullptr;
  for (const TerminalFamily& family : kFamilies) {
    if (NamesFamily(term, family.name)) return &family;
  }
  return nullptr;
}

bool IsSet(const char* value) noexcept { return value != nullptr && *value != '\0'; }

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

bool HasOnlyEightColours(const EnvironmentLookup& lookup) {
  const char* term = lookup("TERM");
  if (term == nullptr) return false;
  const std::string_view name = term;
  // "linux" itself, or a variant of it such as "linux-c".
  return name == "linux" || name.starts_with("linux-");
}

bool ErasesInColour(const EnvironmentLookup& lookup) {
  const char* term = lookup("TERM");
  const TerminalFamily* family = FamilyOf(term);
  if (family != nullptr && family->name == "screen") {
    // tmux's default TERM is screen; GNU screen sets STY in its windows.
    return IsSet(lookup("TMUX")) && !IsSet(lookup("STY"));
  }
  if (family != nullptr) return family->colourErase;
  const char* colourTerm = lookup("COLORTERM");
  if (!IsSet(term) || !IsSet(colourTerm)) return false;
  const std::string_view colours = colourTerm;
  return colours == "truecolor" || colours == "24bit";
}

bool TakesNoControlSequences(const EnvironmentLookup& lookup) {
  const char* term = lookup("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

TerminalTraits DetectTraits(const EnvironmentLookup& lookup) {
  const bool linuxConsole = HasOnlyEightColours(lookup);
  return TerminalTraits{.utf8 = LocaleIsUtf8(lookup),
                        .eightColours = linuxConsole,
                        .colourErase = ErasesInColour(lookup),
                        .linuxCursor = linuxConsole,
                        .noControlSequences = TakesNoControlSequences(lookup)};
}

}  // namespace kestrova::console::host
