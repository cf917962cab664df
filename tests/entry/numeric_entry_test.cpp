/*
 * Drives the console's numeric entry against an in-memory host and checks the screen, the stored
 * figure and the redirected output. Keys come either from a hook run when the console waits or
 * from text typed beforehand. Accepted figures are mostly compared by their float bits, so
 * rounding and the sign of zero count. Each case builds its own host and console, so no screen
 * state carries over.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/entry/entry_keys.h"

namespace kestrova::console {
namespace {

using namespace entry_test;

constexpr std::string_view kPrompt = "Miles per week? ";

struct RefusalCase {
  std::string line;
  std::string message;  // on its own row before "Redo from start"; empty for none
};

// The figure entry's layout: the prompt at row 4, column 7; each refused line
// is reported below it, then the prompt comes again at column 1.
TEST(InputNumber, RefusedLinesAreReportedAndAskedAgain) {
  const RefusalCase cases[] = {
      {"12abc", ""},          {"1,000", ""},          {"--5", ""},
      {"4E38", "Overflow"},   {"1E400", "Overflow"},  {"3.4028236E38", "Overflow"},
      {"5.5%", "Type mismatch"}, {"40000%", "Type mismatch"}, {"5.5% x", "Type mismatch"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.line);
    MemoryHost host;
    Console console(host);
    console.Locate(5, 1);
    console.WriteText("panel row");
    console.Locate(4, 7);
    float figure = -1;
    std::vector<float> seenWhileAsking;
    const Keys script{std::string_view(c.line), kEnter, "1.07", kEnter};
    std::size_t next = 0;
    // Hands over one key per wait and notes the figure at that moment, so a refused line that
    // changed the caller's variable would show. at() throws if the console waits more often than
    // the script has keys.
    host.onWait = [&](MemoryHost& h) {
      seenWhileAsking.push_back(figure);
      h.typed.push_back(script.keys.at(next++));
    };
    console.InputNumber(kPrompt, figure);

    EXPECT_EQ(std::bit_cast<std::uint32_t>(figure), 0x3F88F5C3u);
    for (float seen : seenWhileAsking) EXPECT_EQ(seen, -1.0f);
    const Screen& screen = console.screen();
    EXPECT_EQ(Trimmed(screen, 4), "      " + std::string(kPrompt) + c.line);
    EXPECT_EQ(Trimmed(screen, 5), "panel row");
    // Row 5 is taken, so reports start at row 6. For 4E38 that puts Overflow on 6, the redo line
    // on 7, the prompt on 8 and the cursor on 9; for 12abc the last three are one row higher.
    int row = 6;
    if (!c.message.empty()) {
      EXPECT_EQ(Trimmed(screen, row++), c.message);
    }
    EXPECT_EQ(Trimmed(screen, row++), "Redo from start");
    EXPECT_EQ(Trimmed(screen, row++), std::string(kPrompt) + "1.07");
    EXPECT_EQ(screen.row(), row);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(host.bells, 0);
  }
}

TEST(InputNumber, AcceptedLinesGiveTheirFigure) {
  struct Accepted {
    std::string line;
    std::uint32_t bits;
  };
  // -1E-50 underflows to negative zero, which the bits tell apart from 0, and &HFFFF reads as a
  // signed 16-bit value, -1.
  const Accepted cases[] = {
      {"2500", 0x451C4000u}, {" 5.3 ", 0x40A9999Au}, {"", 0u}, {"-1E-50", 0x80000000u}, {"&HFFFF", 0xBF800000u},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.line);
    MemoryHost host;
    Console console(host);
    host.Type(c.line + "\r");
    // Not zero, so the empty line has to store its 0 to pass.
    float figure = 7;
    console.InputNumber(kPrompt, figure);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(figure), c.bits);
    std::string shown = std::string(kPrompt) + c.line;
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(Trimmed(console.screen(), 1), shown);
    EXPECT_EQ(console.screen().row(), 2);
  }
}

// Only errors of the conversion are handled by the entry; the end of
// redirected input is fatal and names the caller.
TEST(InputNumber, EndOfRedirectedInputIsFatal) {
  MemoryHost host;
  host.stdinTerminal = false;
  host.stdoutTerminal = false;
  Console console(host);
  // The second line has no line end, so input runs out in the middle of it.
  host.Type("2500\r\n1.5");
  const int status = console.Run([](Console& con) {
    Console::ModuleScope scope(con, ModuleId{"INPUTNUM", 3});
    float figure = 0;
    con.InputNumber(kPrompt, figure);
    EXPECT_EQ(figure, 2500.0f);
    con.InputNumber(kPrompt, figure);
  });
  EXPECT_EQ(status, error::kInputPastEndOfFile);
  const std::string transcript =
      std::string(kPrompt) + "2500\r\n" + std::string(kPrompt) + "1.5\r\nInput past end of file in module INPUTNUM";
  EXPECT_EQ(host.stdoutBytes.substr(0, transcript.size()), transcript);
}

}  // namespace
}  // namespace kestrova::console
