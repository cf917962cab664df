// The endings table against the exit-status tables of the README and the
// manual page: every status the program gives is documented in both, and
// every number they document is one it gives.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "console/endings.h"
#include "console/errors.h"
#include "tests/cli/redirected_run.h"

namespace kestrova::testing {
namespace {

// The numbers in the Status column of the README's "Exit status" table.
std::set<int> ReadmeStatuses() {
  const std::string readme = ReadWholeFile(KESTROVA_SOURCE_DIR "/README.md");
  const std::size_t start = readme.find("\n## Exit status\n");
  const std::size_t end = readme.find("\n## ", start + 1);
  std::istringstream section(readme.substr(start, end - start));
  std::set<int> statuses;
  const std::regex row(R"(^\| (\d+) \|)");
  std::smatch match;
  for (std::string line; std::getline(section, line);) {
    if (std::regex_search(line, match, row)) statuses.insert(std::stoi(match[1]));
  }
  return statuses;
}

// The numbers set as tags (".TP" then ".B N") in the manual's EXIT STATUS.
std::set<int> ManualStatuses() {
  const std::string manual = ReadWholeFile(KESTROVA_SOURCE_DIR "/doc/kestrova.1");
  const std::size_t start = manual.find(".SH \"EXIT STATUS\"");
  const std::size_t end = manual.find("\n.SH", start + 1);
  std::istringstream section(manual.substr(start, end - start));
  std::set<int> statuses;
  const std::regex tag(R"(^\.B (\d+)$)");
  std::smatch match;
  bool afterTP = false;
  for (std::string line; std::getline(section, line); afterTP = line == ".TP") {
    if (afterTP && std::regex_match(line, match, tag)) statuses.insert(std::stoi(match[1]));
  }
  return statuses;
}

bool IsRuntimeError(int number) { return console::ErrorMessage(number) != console::ErrorMessage(-1); }

TEST(ExitStatus, TheEndingsTableIsTheDocumentedOne) {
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
