#include "console/host/terminal_traits.h"

#include <langinfo.h>

#include <algorithm>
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

bool TakesNoControlSequences(const EnvironmentLookup& lookup) {
  const char* term = lookup("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

TerminalTraits DetectTraits(const EnvironmentLookup& lookup) {
  return TerminalTraits{.utf8 = LocaleIsUtf8(lookup),
                        .eightColours = HasOnlyEightColours(lookup),
                        .noControlSequences = TakesNoControlSequences(lookup)};
}

}  // namespace kestrova::console::host
