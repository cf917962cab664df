// A program waiting for a key sleeps: at the colour question, at an answer
// and at "press any key" it uses a few clock ticks a second at most, on a
// terminal whose description blocks and on one a program before it left
// non-blocking (whose flag it leaves as found). A property of the waits, not
// a speed figure: a wait that reads again at once uses the whole second.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/e2e/worksheet_answers.h"

namespace kestrova::testing {
namespace {

// A process's user and system time so far, in clock ticks (/proc/PID/stat).
long CpuTicks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));  // after the command's name
  std::string field;
  long user = 0;
  long system = 0;
  for (int index = 3; fields >> field && index <= 15; ++index) {
    if (index == 14) user = std::stol(field);
    if (index == 15) system = std::stol(field);
  }
  return user + system;
}

// O_NONBLOCK on the description of the process's standard input.
bool InputNonBlocking(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/fdinfo/0");
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("flags:")) return (std::stol(line.substr(6), nullptr, 8) & O_NONBLOCK) != 0;
  }
  return false;
}

constexpr long kFewTicks = 5;  // of the 100 or so in a second

struct Wait {
  const char* where;
  std::function<void(VtermTerminal&)> reach;
};

const Wait kWaits[] = {
    {"the colour question", [](VtermTerminal& term) { ASSERT_TRUE(term.WaitFor(EditorWaitsAt({12, 64}))); }},
    {"an answer",
     [](VtermTerminal& term) {
       AnswerColour(term, "c");
       ASSERT_TRUE(term.WaitFor(EditorWaitsAt({kPromptStart.row, kPromptStart.column + static_cast<int>(kPrompts[0].size())}))) << term.ScreenText();
     }},
    {"press any key",
     [](VtermTerminal& term) {
       AnswerColour(term, "c");
       AnswerAll(term, kWorkedExample);
       ASSERT_TRUE(term.WaitForText(2, "PRESS ANY KEY TO CONTINUE")) << term.ScreenText();
     }},
};

void ExpectEveryWaitSleeps(bool nonBlocking) {
  for (const Wait& wait : kWaits) {
    SCOPED_TRACE(wait.where);
    LaunchOptions options = Worksheet();
    options.nonBlockingTerminal = nonBlocking;
    VtermTerminal term(options);
    wait.reach(term);
    if (::testing::Test::HasFatalFailure()) return;
    term.Pump(std::chrono::milliseconds(200));  // whatever the last key brings
    const long before = CpuTicks(term.pid());
    term.Pump(std::chrono::seconds(1));
    EXPECT_LE(CpuTicks(term.pid()) - before, kFewTicks);
    EXPECT_EQ(InputNonBlocking(term.pid()), nonBlocking) << "the flag as found";
    // The keys still work: a break (after "press any key", which takes the
    // first Ctrl-C as its key, at the question that follows) and the end
    // pause end it.
    term.SendKeys(std::string(2, keys::Ctrl('C')));
    const auto status = PressUntilExit(term);
    ASSERT_TRUE(status.has_value()) << term.ScreenText();
    ExpectTerminalRestored(term);
  }
}

TEST(Waiting, AWaitForAKeySleeps) { ExpectEveryWaitSleeps(false); }

TEST(Waiting, AWaitForAKeySleepsOnANonBlockingDescription) { ExpectEveryWaitSleeps(true); }

}  // namespace
}  // namespace kestrova::testing
