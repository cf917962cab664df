// How the program ends on a real terminal: the fatal report and its end
// pause, and the terminal put back after every kind of ending.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "tests/e2e/demo.h"

namespace kestrova::testing {
namespace {

TEST(Ending, FatalReportThenEndPauseThenAKeyEnds) {
  VtermTerminal term(Demo("fatal"));
  ASSERT_TRUE(term.WaitForText(8, "Hit any key to return to system")) << term.ScreenText();

  // The cursor stood on row 5: the report starts a new row, and the pause
  // leaves one empty row after it.
  EXPECT_EQ(term.TrimmedRow(1), "Working out the results");
  EXPECT_TRUE(std::regex_match(term.TrimmedRow(6),
                               std::regex("Overflow in module DOMATH   at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << term.Row(6);
  EXPECT_EQ(term.TrimmedRow(7), "");
  EXPECT_EQ(term.TrimmedRow(8), "Hit any key to return to system");
  EXPECT_EQ(term.TtyModes().c_lflag & ECHO, 0u) << "the key of the end pause is not echoed";

  const auto status = PressUntilExit(term);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(6)) << *status;
  ExpectTerminalRestored(term);
  EXPECT_EQ(term.Row(8).find('x'), std::string::npos);
  EXPECT_EQ(term.Cursor().column, 1);
  EXPECT_GT(term.Cursor().row, 8);
}

// A key that arrives in the first moments of the end pause (one still held
// from typing, say) is dropped: the report stays until a key after them.
TEST(Ending, AKeyInTheEndPausesFirstMomentsDoesNotEndIt) {
  VtermTerminal term(Demo("fatal"));
  ASSERT_TRUE(term.WaitForText(8, "Hit any key to return to system")) << term.ScreenText();
  term.SendKeys("x");
  EXPECT_FALSE(term.WaitForExit(std::chrono::milliseconds(150)).has_value()) << "the key was taken";
  const auto status = PressUntilExit(term);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(6)) << *status;
  ExpectTerminalRestored(term);
}

TEST(Ending, NormalEndLeavesTheCursorBelowWhatWasDrawn) {
  VtermTerminal term(Demo("frame"));
  ASSERT_TRUE(term.WaitFor(FrameShown)) << term.ScreenText();
  term.SendKeys("x");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  ExpectTerminalRestored(term);
  EXPECT_EQ(term.Cursor().column, 1);
  EXPECT_GT(term.Cursor().row, LastDrawnRow(term)) << term.ScreenText();
  EXPECT_EQ(LastDrawnRow(term), 5);  // nothing written at the end
}

// A signal that ends the program puts the terminal back first, and the
// program still dies of that signal, as the shell expects.
TEST(Ending, TerminatingSignalsRestoreTheTerminal) {
  struct Case {
    const char* scene;
    int signo;
  };
  constexpr Case kCases[] = {
      {"poll", SIGTERM},
      {"poll", SIGHUP},
      {"answer", SIGTERM},  // during line entry: cursor shown, editor waiting
      {"answer", SIGHUP},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.scene) + " " + ::strsignal(c.signo));
    VtermTerminal term(Demo(c.scene));
    if (std::string(c.scene) == "answer") {
      ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 15}))) << term.ScreenText();
      term.SendKeys("abc");
      ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 18}))) << term.ScreenText();
    } else {
      ASSERT_TRUE(term.WaitForText(1, "Waiting for a key")) << term.ScreenText();
    }
    EXPECT_FALSE(SameModes(term.TtyModes(), term.InitialModes())) << "raw mode while running";
    term.Signal(c.signo);
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->IsSignal(c.signo)) << *status;
    ExpectTerminalRestored(term);
    EXPECT_EQ(term.Cursor().column, 1);
    EXPECT_GT(term.Cursor().row, LastDrawnRow(term)) << term.ScreenText();
  }
}

TEST(Ending, ClosedTerminalEndsTheProgram) {
  for (const char* scene : {"poll", "answer"}) {
    SCOPED_TRACE(scene);
    VtermTerminal term(Demo(scene));
    ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return LastDrawnRow(t) > 0; })) << term.ScreenText();
    term.Hangup();
    const auto status = term.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running after its terminal went away";
  }
}

// Stopped from a job-control shell: the terminal is given back while the
// program is stopped, and taken again, with the screen redrawn, on fg.
TEST(Ending, StopGivesTheTerminalBackAndContinueRedraws) {
  VtermTerminal term(InteractiveShell());
  ASSERT_TRUE(term.WaitForText(1, "$ ")) << term.ScreenText();
  term.SendKeys(std::string(KESTROVA_DEMO_PATH) + " frame\r");
  ASSERT_TRUE(term.WaitForText(5, "\u255A")) << term.ScreenText();
  const termios running = term.TtyModes();
  EXPECT_FALSE(SameModes(running, term.InitialModes()));

  term.SignalForeground(SIGTSTP);
  ASSERT_TRUE(term.WaitForText("Stopped")) << term.ScreenText();
  EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
  EXPECT_TRUE(term.CursorVisible());
  term.SendKeys("printf '\\033[H\\033[2J'\r");  // the user clears the screen meanwhile
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Row(5).find("\u255A") == std::string::npos; }));

  term.SendKeys("fg\r");
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return FrameShown(t) && t.TrimmedRow(1).empty(); }))
      << term.ScreenText();
  EXPECT_TRUE(term.WaitFor([&running](const VtermTerminal& t) { return SameModes(t.TtyModes(), running); }));
  EXPECT_FALSE(term.CursorVisible());

  term.SendKeys("x");
  ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return t.Row(t.Cursor().row).find("$ ") == 0; }))
      << term.ScreenText();
  ExpectTerminalRestored(term);
  term.SendKeys("exit\r");
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
}

// An ending the program chose, with the terminal's output held (flow
// control, a slow link) for longer than a signal handler waits: the restore
// waits for it and arrives whole once the terminal takes output again.
TEST(Ending, AChosenEndingWaitsForAHeldTerminalToTakeTheRestore) {
  VtermTerminal term(Demo("answer"));
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 15}))) << term.ScreenText();
  term.SendKeys(std::string(1, keys::Ctrl('C')));
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.ScreenText();
  term.Pump(std::chrono::milliseconds(800));  // past the end pause's first moments, which drop keys
  term.HoldOutput(true);
  term.SendKeys("x");
  term.Pump(std::chrono::milliseconds(1000));
  term.HoldOutput(false);
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(130)) << *status;
  ExpectTerminalRestored(term);
  ExpectHeldModesUndone(term);
}

// The same, but the held terminal goes away instead: the ending does not
// wait out its bound for it. (Given only as its streams, so that closing it
// sends no hang-up signal and the program finds it gone when it writes.)
TEST(Ending, AChosenEndingStopsWaitingWhenAHeldTerminalGoesAway) {
  LaunchOptions options = Demo("answer");
  options.controllingTerminal = false;
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 15}))) << term.ScreenText();
  term.SendKeys(std::string(1, keys::Ctrl('C')));
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.ScreenText();
  term.Pump(std::chrono::milliseconds(800));
  term.HoldOutput(true);
  term.SendKeys("x");
  term.Pump(std::chrono::milliseconds(300));
  term.Hangup();
  const auto status = term.WaitForExit();  // well within the ending's 10 s
  ASSERT_TRUE(status.has_value()) << "still waiting for a terminal that is gone";
  EXPECT_TRUE(status->IsExit(130)) << *status;
}

// Stopped again and again from a job-control shell: every stop gives the
// terminal back whole, the second and third as the first, and every fg takes
// it again.
TEST(Ending, EveryStopGivesTheTerminalBack) {
  VtermTerminal term(InteractiveShell());
  ASSERT_TRUE(term.WaitForText(1, "$ ")) << term.ScreenText();
  term.SendKeys(std::string(KESTROVA_DEMO_PATH) + " answer\r");
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 15}))) << term.ScreenText();
  const termios running = term.TtyModes();
  for (int stop = 1; stop <= 3; ++stop) {
    SCOPED_TRACE(::testing::Message() << "stop " << stop);
    term.SignalForeground(SIGTSTP);
    ASSERT_TRUE(term.WaitFor([](const VtermTerminal& t) { return SameModes(t.TtyModes(), t.InitialModes()); }));
    ASSERT_TRUE(term.WaitForText("Stopped")) << term.ScreenText();
    ExpectTerminalRestored(term);
    ExpectHeldModesUndone(term);
    ExpectAutowrapOn(term);
    term.SendKeys("fg\r");
    ASSERT_TRUE(term.WaitFor([&running](const VtermTerminal& t) { return SameModes(t.TtyModes(), running); }));
    ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 15}))) << term.ScreenText();
  }
  term.SendKeys(std::string(1, keys::Ctrl('C')));
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.ScreenText();
  EXPECT_TRUE(PressUntil(term, [](const VtermTerminal& t) { return t.Row(t.Cursor().row).find("$ ") == 0; }))
      << term.ScreenText();
  ExpectTerminalRestored(term);
  term.SendKeys("exit\r");
  EXPECT_TRUE(term.WaitForExit().has_value());
}

// Two SIGTSTPs, the second while the first is giving the terminal back
// (held, so that it is still at it): one stop, and one fg brings the program
// back. The shell runs it as a job (set -m) and says what fg ended with.
TEST(Ending, TwoStopsInARowTakeOneFg) {
  LaunchOptions shell;
  shell.path = "/bin/bash";
  shell.args = {"-c", "set -m; \"$0\" answer; fg >/dev/null; echo \"fg ended: $?\"; exec sleep 60",
                KESTROVA_DEMO_PATH};
  VtermTerminal term(shell);
  ASSERT_TRUE(term.WaitFor(EditorWaitsAt({4, 15}))) << term.ScreenText();
  term.HoldOutput(true);
  term.SignalForeground(SIGTSTP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  term.SignalForeground(SIGTSTP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  term.HoldOutput(false);
  // The shell's fg follows at once, and the repaint may clear its report
  // before the screen is looked at: the bytes tell.
  const auto said = [](const VtermTerminal& t, std::string_view text) {
    return t.Received().find(text) != std::string::npos;
  };
  ASSERT_TRUE(term.WaitFor([&said](const VtermTerminal& t) { return said(t, "Stopped"); })) << term.ScreenText();
  // The program repaints and waits at its answer again, not stopped a second time.
  const std::size_t stopped = term.Received().find("Stopped");
  ASSERT_TRUE(term.WaitFor([&said, stopped](const VtermTerminal& t) {
    return (EditorWaitsAt({4, 15})(t) && t.Received().find("\x1b[2J", stopped) != std::string::npos) ||
           said(t, "fg ended");
  })) << term.ScreenText();
  ASSERT_FALSE(said(term, "fg ended")) << "stopped again after fg\n" << term.ScreenText();
  term.SendKeys(std::string(1, keys::Ctrl('C')));
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.ScreenText();
  EXPECT_TRUE(PressUntil(term, [](const VtermTerminal& t) { return t.ScreenText().find("fg ended: 130") != std::string::npos; }))
      << term.ScreenText();
}

}  // namespace
}  // namespace kestrova::testing
