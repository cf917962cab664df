// Terminal windows of other sizes, and windows resized while the program runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/demo.h"

namespace kestrova::testing {
namespace {

TEST(Window, TheScreenStandsAtTheTopLeftOfLargerWindows) {
  struct Size {
    int rows;
    int columns;
  };
  constexpr Size kSizes[] = {{24, 80}, {30, 100}, {50, 132}};
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    LaunchOptions options = Demo("frame");
    options.rows = size.rows;
    options.columns = size.columns;
    VtermTerminal term(options);
    ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();
    term.SendKeys("x");
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->IsExit(0)) << *status;
    ExpectTerminalRestored(term);
  }
}

TEST(Window, ResizeRedrawsTheScreen) {
  VtermTerminal term(Demo("frame"));
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();

  // Too small for the screen: something else is shown in its place, and the
  // screen comes back once the window is large enough again.
  term.Resize(20, 60);
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Cell(2, 3).glyph != U'\u2554'; }))
      << term.ScreenText();
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();

  // Larger: whatever was drawn over the screen meanwhile is repainted.
  term.WriteToTerminal("\x1b[H\x1b[2J");
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return !FrameShown(t); }));
  term.Resize(30, 100);
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();
  EXPECT_EQ(term.TrimmedRow(1), "");

  term.SendKeys("x");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  ExpectTerminalRestored(term);
}

}  // namespace
}  // namespace kestrova::testing
