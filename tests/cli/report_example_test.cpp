// The README and the manual page show a fatal report as an example; it must
// be one the program really prints.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/redirected_run.h"

namespace kestrova::testing {
namespace {

constexpr const char* kReportStart = "Overflow in module DOMATH   at address ";
constexpr std::size_t kLocationLength = 9;  // 0000:0000

// The report line that starts with kReportStart in `text`, or "".
std::string ReportIn(const std::string& text) {
  const std::size_t at = text.find(kReportStart);
  if (at == std::string::npos) return "";
  return text.substr(at, std::string(kReportStart).size() + kLocationLength);
}

TEST(ReportExample, IsTheOverflowOfTheYearlyResults) {
  // 1E37 miles a week, loaded 1E37 and empty 0, every other figure 1 or 0:
  // 52 weeks of it cannot be stored as a figure.
  std::string answers = "m\n1E37\n1\n1\n";
  for (int figure = 4; figure <= 18; ++figure) answers += "0\n";
  answers += "1E37\n0\n";
  for (int figure = 21; figure <= 26; ++figure) answers += "0\n";

  const RedirectedRun run = RunRedirected({}, answers);
  ASSERT_EQ(run.status, 6) << run.out;
  const std::string printed = ReportIn(run.out);
  ASSERT_FALSE(printed.empty()) << run.out;

  for (const char* document : {"README.md", "doc/kestrova.1"}) {
    SCOPED_TRACE(document);
    EXPECT_EQ(ReportIn(ReadWholeFile(std::string(KESTROVA_SOURCE_DIR "/") + document)), printed);
  }
}

}  // namespace
}  // namespace kestrova::testing
