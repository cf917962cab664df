// A program run in a pane of a private tmux server, for end-to-end tests of
// what a user of tmux sees. Each session starts its own server on a socket
// of its own (tmux -L kestrova-test-<pid>-<n>, no configuration file, no
// status line) and kills only that server, and removes its socket, when it
// goes.
//
//   TmuxSession tmux({.command = {KESTROVA_PROGRAM_PATH},
//                     .environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}}});
//   ASSERT_TRUE(tmux.WaitForText("Color or Monochrome")) << tmux.Capture();
//   tmux.SendText("c");              // literal characters (send-keys -l)
//   tmux.SendKeys({"KP2", "KPEnter"});  // tmux key names: Enter, Left, S-Left, C-c, F1, KP0 ...
//   tmux.SendBytes("\x1b[200~");     // raw bytes, escape sequences included
//   EXPECT_EQ(tmux.Cells(4, 7, 21), "Enter miles per week:");
//   const TmuxSession::Position at = tmux.Cursor();  // row and column from 1
//   const std::optional<int> status = tmux.WaitForExit();
//
// Rows and columns count from 1, as the console counts them. The pane stays
// after the program ends (remain-on-exit), so its exit status can be read;
// tmux then writes its own "Pane is dead" notice on a new last row, which
// scrolls the pane up by one row.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::testing {

class TmuxSession {
 public:
  struct Options {
    int width = 80;
    int height = 25;
    std::vector<std::string> command;  // the program and its arguments
    // Set for the command (through env(1)); tmux's own TERM is replaced.
    std::vector<std::pair<std::string, std::string>> environment{{"TERM", "xterm-256color"},
                                                                 {"LANG", "C.UTF-8"}};
  };

  struct Position {
    int row = 0;
    int column = 0;
    friend bool operator==(const Position&, const Position&) = default;
    friend void PrintTo(const Position& at, std::ostream* out) { *out << "row " << at.row << ", column " << at.column; }
  };

  // Starts the server and the session; `started()` tells whether it worked.
  explicit TmuxSession(Options options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const noexcept { return started_; }
  const std::string& socketName() const noexcept { return socket_; }

  // Presses keys by their tmux names, in order.
  void SendKeys(const std::vector<std::string>& keys);
  // Types the text as it stands, character by character.
  void SendText(std::string_view text);
  // Writes the bytes to the program as they stand (send-keys -H).
  void SendBytes(std::string_view bytes);

  // The pane's rows as text, one line each, trailing blanks dropped.
  std::string Capture();
  // The same with the SGR sequences of each cell's attributes (capture-pane -e).
  std::string CaptureWithAttributes();
  // One row of the pane (from 1), padded with blanks to the pane's width.
  std::string Row(int row);
  // `count` cells of `row` from `column` (both from 1), as UTF-8 text.
  std::string Cells(int row, int column, int count);
  Position Cursor();

  // Waits until the pane shows `text` somewhere, or until `limit` ran out.
  bool WaitForText(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Waits until `row` (from 1) shows `text` at `column` (from 1).
  bool WaitForTextAt(int row, int column, std::string_view text,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Waits until the cursor stands at `at`.
  bool WaitForCursor(Position at, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Waits for the program to end; its exit status, or empty when it did not
  // end in time (or was killed by a signal: then 128 + the signal number).
  std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Runs one tmux command on this server; its standard output.
  std::string Tmux(const std::vector<std::string>& arguments);

 private:
  Options options_;
  std::string socket_;
  std::string socketPath_;
  pid_t serverPid_ = 0;
  bool started_ = false;
};

}  // namespace kestrova::testing
