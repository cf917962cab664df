/*
 * Drives a private tmux server by running the tmux program once per request and reading what it
 * prints. The constructor starts server and session in one call, then asks for the pane's size,
 * the server's pid and the socket path, which WaitForExit and the destructor use later. Sending
 * and reading go through Tmux, which adds the socket name and passes the arguments to RunTmux. The
 * waits repeat such requests through Poll, since the program draws in its own time.
 */
#include "tests/tmux/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace kestrova::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string UniqueSocket() {
  static std::atomic<int> counter{0};
  return "kestrova-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Runs tmux with `arguments`, without a shell; its standard output.
std::string RunTmux(const std::vector<std::string>& arguments) {
  int out[2];
  // Both ends close on exec, but the copy dup2 makes does not, so tmux holds the write end only as
  // its standard output. The read loop ends only when no copy is left open.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::unsetenv("TMUX");  // tests run from inside a tmux session start no nested client
    std::vector<char*> argv;
    static char tmux[] = "tmux";
    argv.push_back(tmux);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp("tmux", argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(out[0], buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  // Reaps the child so that polling leaves no zombies. The status goes unused, so callers judge by
  // the output alone. After a failed fork child is -1, which waitpid would take as any child.
  if (child > 0) ::waitpid(child, &status, 0);
  return output;
}

// Where each UTF-8 character of `text` begins.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes have the form 10xxxxxx and are passed over: C3 A9 followed by 41 gives
    // the starts 0 and 2.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// Tests before looking at the clock, so even a limit of zero gets one try, and a change during the
// last sleep is still seen.
template <class Test>
bool Poll(std::chrono::milliseconds limit, Test test) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (test()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

TmuxSession::TmuxSession(Options options) : options_(std::move(options)), socket_(UniqueSocket()) {
  // Each ";" argument separates tmux commands within one call. The order matters: exit-empty is
  // off before a server without sessions could quit, and remain-on-exit is on before the program
  // starts, so one that ends at once still leaves its pane to read.
  std::vector<std::string> start{"start-server", ";", "set-option", "-g", "exit-empty", "off", ";",
                                 "set-option", "-g", "status", "off", ";",
                                 "set-option", "-g", "remain-on-exit", "on", ";",
                                 "new-session", "-d", "-x", std::to_string(options_.width),
                                 "-y", std::to_string(options_.height), "--", "/usr/bin/env"};
  for (const auto& [name, value] : options_.environment) start.push_back(name + "=" + value);
  start.insert(start.end(), options_.command.begin(), options_.command.end());
  Tmux(start);
  // The start counts as good only when the pane reports the size asked for, 80x25 by default; an
  // empty reply from a tmux that failed cannot match.
  started_ = Tmux({"display-message", "-p", "#{pane_width}x#{pane_height}"}) ==
             std::to_string(options_.width) + "x" + std::to_string(options_.height) + "\n";
  serverPid_ = std::atoi(Tmux({"display-message", "-p", "#{pid}"}).c_str());
  socketPath_ = Tmux({"display-message", "-p", "#{socket_path}"});
  if (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
}

// The server leaves its socket file behind; it goes too.
TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
}

std::string TmuxSession::Tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> full{"-L", socket_, "-f", "/dev/null"};
  full.insert(full.end(), arguments.begin(), arguments.end());
  return RunTmux(full);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> command{"send-keys"};
  command.insert(command.end(), keys.begin(), keys.end());
  Tmux(command);
}

void TmuxSession::SendText(std::string_view text) { Tmux({"send-keys", "-l", std::string(text)}); }

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> command{"send-keys", "-H"};
  constexpr std::string_view kHex = "0123456789abcdef";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The cast to unsigned keeps bytes from 0x80 up from becoming negative indexes. Escape, 0x1B,
    // becomes the argument 1b.
    command.push_back({kHex[byte >> 4], kHex[byte & 15u]});
  }
  Tmux(command);
}

std::string TmuxSession::Capture() { return Tmux({"capture-pane", "-p"}); }

std::string TmuxSession::CaptureWithAttributes() { return Tmux({"capture-pane", "-p", "-e"}); }

std::string TmuxSession::Row(int row) {
  const std::string line = std::to_string(row - 1);
  std::string text = Tmux({"capture-pane", "-p", "-S", line, "-E", line});
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t characters = CharacterStarts(text).size();
  if (characters < static_cast<std::size_t>(options_.width)) text.append(static_cast<std::size_t>(options_.width) - characters, ' ');
  return text;
}

std::string TmuxSession::Cells(int row, int column, int count) {
  const std::string line = Row(row);
  const std::vector<std::size_t> starts = CharacterStarts(line);
  const auto first = static_cast<std::size_t>(column - 1);
  const auto end = first + static_cast<std::size_t>(count);
  // For column 7 and count 21, first is 6 and end is 27. Column 0 wraps first to a huge value, but
  // the test on column rejects it before any indexing.
  if (column < 1 || count < 0 || end > starts.size()) return {};
  const std::size_t to = end == starts.size() ? line.size() : starts[end];
  return line.substr(starts[first], to - starts[first]);
}

TmuxSession::Position TmuxSession::Cursor() {
  std::istringstream reply(Tmux({"display-message", "-p", "#{cursor_y} #{cursor_x}"}));
  Position at;
  // With an empty reply both stay 0, a place no cell has, so a wait for a real position keeps
  // trying.
  if (reply >> at.row >> at.column) {
    ++at.row;
    ++at.column;
  }
  return at;
}

bool TmuxSession::WaitForText(std::string_view text, std::chrono::milliseconds limit) {
  return Poll(limit, [&] { return Capture().find(text) != std::string::npos; });
}

bool TmuxSession::WaitForTextAt(int row, int column, std::string_view text, std::chrono::milliseconds limit) {
  const auto count = static_cast<int>(CharacterStarts(text).size());
  return Poll(limit, [&] { return Cells(row, column, count) == text; });
}

bool TmuxSession::WaitForCursor(Position at, std::chrono::milliseconds limit) {
  return Poll(limit, [&] { return Cursor() == at; });
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds limit) {
  std::optional<int> status;
  Poll(limit, [&] {
    // "dead:status:signal", where one of status and signal is empty. The
    // pane reads as dead when its terminal closes, which can come before
    // tmux has collected the status: both empty, then.
    std::string reply = Tmux({"display-message", "-p", "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}"});
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    if (!reply.starts_with("1:")) return false;
    // The search starts behind "1:". A reply of 1:0: gives status 0 and no signal; 1::15 gives an
    // empty status and signal 15, returned as 128 + 15 = 143.
    const std::size_t colon = reply.find(':', 2);
    if (colon == std::string::npos) return false;
    const std::string exitStatus = reply.substr(2, colon - 2);
    const std::string signal = reply.substr(colon + 1);
    if (exitStatus.empty() && signal.empty()) {
      // tmux (3.3a) now and then misses the signal of its child's end and
      // leaves the child a zombie; that signal sent again makes it look.
      if (serverPid_ > 0) ::kill(serverPid_, SIGCHLD);
      return false;
    }
    status = exitStatus.empty() ? 128 + std::atoi(signal.c_str()) : std::atoi(exitStatus.c_str());
    return true;
  });
  return status;
}

}  // namespace kestrova::testing
