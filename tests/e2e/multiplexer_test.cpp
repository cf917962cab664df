// The program inside a terminal multiplexer, as a user meets it: the
// multiplexer's client runs in the emulated terminal, which takes 256
// colours, and the program in one of its windows, with the TERM the
// multiplexer gives it: "screen", from tmux's "default-terminal screen" or
// from GNU screen.
// What counts is what the terminal outside shows: the PC's yellow on brown
// as the nearest entries of the 256-colour palette, 227 on 130, which the
// multiplexer passes on, rather than bright yellow on the terminal's own
// colour 3, which most terminals show as an olive hardly darker than it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/demo.h"
#include "tests/support/scratch_dir.h"

namespace kestrova::testing {
namespace {

// Runs a command to its end with `env` as its whole environment, its
// output discarded.
void RunQuietly(const std::vector<std::string>& command, const std::vector<std::string>& env) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    for (const std::string& setting : env) envp.push_back(const_cast<char*>(setting.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The program's first panel after "c": its prompt line in yellow on brown.
void ExpectThePanelInThePcColours(VtermTerminal& term) {
  ASSERT_TRUE(term.WaitForText(4, "Enter miles per week:")) << term.ScreenText();
  // The multiplexer may pass the screen on in pieces.
  const auto shown = [](const VtermTerminal& t) {
    return Shows(t.Cell(4, 7).fg, kYellow256) && Shows(t.Cell(4, 7).bg, kBrown256) &&
           Shows(t.Cell(12, 40).bg, kBrown256);
  };
  term.WaitFor(shown);
  const CellView letter = term.Cell(4, 7);
  EXPECT_EQ(letter.glyph, U'E');
  EXPECT_EQ(letter.fg.index, 227) << "yellow #ffff55 as the palette's (255, 255, 95)";
  EXPECT_EQ(letter.bg.index, 130) << "brown #aa5500 as the palette's (175, 95, 0)";
  EXPECT_FALSE(letter.bold);
  EXPECT_EQ(term.Cell(12, 40).bg.index, 130) << "the panel's inside, cleared in brown";
}

// tmux set up with the old "default-terminal screen": the program sees
// TERM=screen and TMUX, and no TERM of the test's own.
TEST(Multiplexer, TmuxWithTermScreenShowsThePcColours) {
  ScratchDir scratch;
  WriteFile(scratch.Path("tmux.conf"), "set -g default-terminal screen\nset -g status off\n");
  const std::vector<std::string> env{"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                                     "TMUX_TMPDIR=" + scratch.Path("")};
  LaunchOptions options;
  options.path = "/usr/bin/tmux";
  options.args = {"-L", "colours", "-f", scratch.Path("tmux.conf"), "new-session", KESTROVA_PROGRAM_PATH};
  options.env = env;
  {
    VtermTerminal term(options);
    ASSERT_TRUE(term.WaitForText(12, "Color or Monochrome?")) << term.ScreenText();
    term.SendKeys("c\r");
    ExpectThePanelInThePcColours(term);
    RunQuietly({"/usr/bin/tmux", "-L", "colours", "kill-server"}, env);
    EXPECT_TRUE(term.WaitForExit().has_value());
  }
}

// GNU screen in a terminal it has no "screen.<name>" description for
// (rxvt-unicode here; for xterm-256color it gives its windows
// TERM=screen.xterm-256color, which names the 256 colours), so its window
// gets TERM=screen and STY. Its sessions are kept in a folder of the test's own.
TEST(Multiplexer, GnuScreenWithTermScreenShowsThePcColours) {
  ScratchDir scratch;
  WriteFile(scratch.Path("screenrc"), "startup_message off\ndeflogin off\n");
  const std::string sessions = scratch.Path("sessions");
  ASSERT_EQ(::mkdir(sessions.c_str(), 0700), 0);
  const std::vector<std::string> env{"TERM=rxvt-unicode-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                                     "SCREENDIR=" + sessions};
  LaunchOptions options;
  options.path = "/usr/bin/screen";
  options.args = {"-c", scratch.Path("screenrc"), "-S", "colours", KESTROVA_PROGRAM_PATH};
  options.env = env;
  {
    VtermTerminal term(options);
    ASSERT_TRUE(term.WaitForText(12, "Color or Monochrome?")) << term.ScreenText();
    term.SendKeys("c\r");
    ExpectThePanelInThePcColours(term);
    RunQuietly({"/usr/bin/screen", "-S", "colours", "-X", "quit"}, env);
    EXPECT_TRUE(term.WaitForExit().has_value());
  }
}

}  // namespace
}  // namespace kestrova::testing
