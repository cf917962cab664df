// The endings table against the exit-status tables of the README and the
// manual page: every status the program gives is documented in both, and
// every number they document is one it gives.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/endings.h"
#include "console/errors.h"
#include "tests/cli/redirected_run.h"

namespace kestrova::testing {
namespace {

// The lines of `path` from the one that starts with `heading` to the next
// that starts with `next`.
std::vector<std::string> SectionLines(const std::string& path, std::string_view heading, std::string_view next) {
  std::istringstream text(ReadWholeFile(path));
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(text, line);) {
    if (inside && line.starts_with(next)) break;
    inside = inside || line.starts_with(heading);
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The numbers in the Status column of the README's "Exit status" table.
std::set<int> ReadmeStatuses() {
  std::set<int> statuses;
  const std::regex row(R"(^\| (\d+) \|)");
  std::smatch match;
  for (const std::string& line : SectionLines(KESTROVA_SOURCE_DIR "/README.md", "## Exit status", "## ")) {
    if (std::regex_search(line, match, row)) statuses.insert(std::stoi(match[1]));
  }
  return statuses;
}

// The numbers set as tags (".TP" then ".B N") in the manual's EXIT STATUS.
std::set<int> ManualStatuses() {
  std::set<int> statuses;
  const std::regex tag(R"(^\.B (\d+)$)");
  std::smatch match;
  bool afterTP = false;
  for (const std::string& line : SectionLines(KESTROVA_SOURCE_DIR "/doc/kestrova.1", ".SH \"EXIT STATUS\"", ".SH")) {
    if (afterTP && std::regex_match(line, match, tag)) statuses.insert(std::stoi(match[1]));
    afterTP = line == ".TP";
  }
  return statuses;
}

bool IsRuntimeError(int number) { return console::ErrorMessage(number) != console::ErrorMessage(-1); }

TEST(ExitStatusDocuments, TheEndingsTableIsTheDocumentedOne) {
  const std::set<int> readme = ReadmeStatuses();
  const std::set<int> manual = ManualStatuses();
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  for (const console::EndingRule& rule : console::kEndings) {
    if (rule.status == console::kStatusOfTheError) continue;
    SCOPED_TRACE(std::string(rule.name));
    EXPECT_TRUE(readme.contains(rule.status)) << rule.status << " is not in the README";
    EXPECT_TRUE(manual.contains(rule.status)) << rule.status << " is not in the manual";
  }
  const auto given = [](int status) {
    for (const console::EndingRule& rule : console::kEndings) {
      if (rule.status == status) return true;
    }
    return IsRuntimeError(status);
  };
  for (const int status : readme) EXPECT_TRUE(given(status)) << "the README documents " << status;
  for (const int status : manual) EXPECT_TRUE(given(status)) << "the manual documents " << status;
}

}  // namespace
}  // namespace kestrova::testing
