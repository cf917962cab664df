// The start of redirected input: a file of answers saved as UTF-16 text is
// refused, with one line on standard error, status 65; before anything is
// shown when its start is there to be read at once.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/line_entry.h"
#include "tests/support/memory_host.h"

namespace kestrova::testing {
namespace {

using console::Console;
using namespace std::string_literals;

const std::string kUtf16Line = "kestrova: the answers are UTF-16 text; save them as plain text and run again\n";

int AskTwice(Console& console) {
  return console.Run([](Console& con) {
    std::string answer;
    con.InputText("Name? ", answer);
    con.InputText("Age? ", answer);
  });
}

MemoryHost RedirectedHost() {
  MemoryHost host;
  host.stdinTerminal = false;
  host.stdoutTerminal = false;
  return host;
}

TEST(AnswerStart, Utf16IsRefusedBeforeAnythingIsShown) {
  for (const std::string mark : {"\xFF\xFE", "\xFE\xFF"}) {
    MemoryHost host = RedirectedHost();
    host.Type(mark + "b\0o\0b\0\r\0"s);
    Console console(host);
    EXPECT_EQ(AskTwice(console), 65);
    EXPECT_EQ(host.stderrBytes, kUtf16Line);
    EXPECT_EQ(host.stdoutBytes, "");
    EXPECT_EQ(host.presents, 0);
    EXPECT_EQ(host.restores, 0) << "nothing was drawn that would need restoring";
  }
}

// From a pipe whose first bytes come later, the refusal comes when they do,
// however they are split; the program ends as at any other ending.
TEST(AnswerStart, Utf16FromAPipeIsRefusedWhenItsStartArrives) {
  MemoryHost host = RedirectedHost();
  int waits = 0;
  host.onWait = [&waits](MemoryHost& h) {
    if (++waits == 1) h.Type("\xFF");
    if (waits == 2) h.Type("\xFE" "b");
  };
  Console console(host);
  EXPECT_EQ(AskTwice(console), 65);
  EXPECT_EQ(host.stderrBytes, kUtf16Line);
  EXPECT_EQ(host.stdoutBytes.rfind("Name? ", 0), 0u) << host.stdoutBytes;
  EXPECT_EQ(host.restores, 1);
}

// Only a whole mark at the very start is refused: one of its bytes alone, or
// the mark later in the file, is an answer like any other.
TEST(AnswerStart, OtherwiseTheBytesAreAnswers) {
  struct Case {
    const char* name;
    std::string input;
    int status;
  };
  const Case cases[] = {
      {"FF alone, then the end", "\xFF", 62},
      {"FE FE", "\xFE\xFE\rx\r", 0},
      {"the mark after the first answer", "bob\r\xFF\xFE\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host = RedirectedHost();
    host.Type(c.input);
    Console console(host);
    EXPECT_EQ(AskTwice(console), c.status);
    EXPECT_EQ(host.stderrBytes.find("UTF-16"), std::string::npos) << host.stderrBytes;
  }
}

}  // namespace
}  // namespace kestrova::testing
