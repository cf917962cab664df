/*
 * Starts a child program on a pseudo-terminal and turns the bytes it writes into a libvterm screen
 * that a test can query. Start forks and execs the child, ReadOutput then polls the master side
 * and the optional output pipe, and Feed hands terminal bytes to the emulator, whose callbacks
 * update cursor and bell state and send query replies back through WriteAll. The waiting methods
 * alternate ReadOutput with Reap; once Reap has filled status_, Drain collects the remaining
 * output and sets drained_. All of this runs on the caller's thread, so the screen advances only
 * inside calls that read output.
 */
#include "tests/harness/vterm_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace kestrova::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long one wait for output lasts before the child's state is checked.
constexpr milliseconds kTick{20};
// After the child ended: this much silence means its output has all been read.
constexpr milliseconds kQuiet{100};

// Takes its reason from errno, so call it directly after the failed system call, before anything
// else can overwrite the value.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Picks the sequence length from the size of the code point, then puts six bits in each
// continuation byte. U+2500 takes the three-byte branch: 0xE0 | 2, 0x80 | 0x14, 0x80 | 0, giving
// E2 94 80.
void AppendUtf8(std::string& out, char32_t c) {
  const auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
  const auto u = static_cast<std::uint32_t>(c);
  if (u < 0x80) {
    byte(u);
  } else if (u < 0x800) {
    byte(0xC0 | (u >> 6));
    byte(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    byte(0xE0 | (u >> 12));
    byte(0x80 | ((u >> 6) & 0x3F));
    byte(0x80 | (u & 0x3F));
  } else {
    byte(0xF0 | (u >> 18));
    byte(0x80 | ((u >> 12) & 0x3F));
    byte(0x80 | ((u >> 6) & 0x3F));
    byte(0x80 | (u & 0x3F));
  }
}

// Conversion to RGB works on a copy, because it replaces the indexed form that the default flag
// and palette index are read from.
Colour ConvertColour(VTerm* vt, const VTermColor& in, bool foreground) {
  VTermState* state = vterm_obtain_state(vt);
  Colour out;
  out.isDefault = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&in) : VTERM_COLOR_IS_DEFAULT_BG(&in);
  if (VTERM_COLOR_IS_INDEXED(&in)) out.index = in.indexed.idx;
  VTermColor rgb = in;
  vterm_state_convert_color_to_rgb(state, &rgb);
  out.red = rgb.rgb.red;
  out.green = rgb.rgb.green;
  out.blue = rgb.rgb.blue;
  // Only a non-default colour without an index is looked up, and the first equal entry wins: an
  // RGB value matching palette entries 4 and 12 gets index 4. No match leaves -1.
  for (int i = 0; i < 16 && out.index < 0 && !out.isDefault; ++i) {
    VTermColor entry{};
    vterm_state_get_palette_color(state, i, &entry);
    vterm_state_convert_color_to_rgb(state, &entry);
    if (entry.rgb.red == out.red && entry.rgb.green == out.green && entry.rgb.blue == out.blue) out.index = i;
  }
  return out;
}

}  // namespace

// Nested in the class so that these static functions can reach its private members; `user` is the
// VtermTerminal pointer registered in SetUpEmulator.
struct VtermTerminal::Callbacks {
  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    auto& self = *static_cast<VtermTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self.cursorVisible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        self.cursorShape_ = value->number;
        break;
      case VTERM_PROP_CURSORBLINK:
        self.cursorBlink_ = value->boolean != 0;
        break;
      default:
        break;
    }
    // Non-zero accepts the change; libvterm does not apply a property its callback refuses.
    return 1;
  }

  static int Bell(void* user) {
    ++static_cast<VtermTerminal*>(user)->bells_;
    return 1;
  }

  // Answers to the terminal's queries (cursor position, device attributes).
  static void Output(const char* bytes, std::size_t length, void* user) {
    auto& self = *static_cast<VtermTerminal*>(user);
    // The callback is registered while master_ is still -1, since Start opens the terminal only
    // later, so a reply is sent only when there is a descriptor.
    if (self.master_ >= 0) self.WriteAll(self.master_, {bytes, length});
  }

  // Filled by position: slot four receives property changes and slot five the bell. The null slots
  // need no handler because cells are fetched from the screen on demand. libvterm keeps the
  // pointer, hence static storage.
  static constexpr VTermScreenCallbacks kScreen{
      nullptr, nullptr, nullptr, &TermProp, &Bell, nullptr, nullptr, nullptr,
  };
};

std::ostream& operator<<(std::ostream& out, Position position) {
  return out << "(" << position.row << ", " << position.column << ")";
}

// Adds user and system time: 1 s 250000 us of user time and 30000 us of system time give 1280000
// us.
std::chrono::microseconds ExitStatus::cpuTime() const {
  const auto micros = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
  return micros(usage.ru_utime) + micros(usage.ru_stime);
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.exited) return out << "exit status " << status.code;
  return out << "killed by signal " << status.signal << " (" << ::strsignal(status.signal) << ")";
}

void LaunchOptions::SetEnv(std::string_view name, std::string_view value) {
  // The search uses the name with its equals sign, so setting PATH cannot match an entry such as
  // PATHEXT=x. The value is appended only after the search.
  std::string entry = std::string(name) + "=";
  const auto found = std::find_if(env.begin(), env.end(), [&entry](const std::string& e) { return e.starts_with(entry); });
  entry += value;
  if (found != env.end()) {
    *found = entry;
  } else {
    env.push_back(entry);
  }
}

// Line speeds are not compared; the control characters are compared over the whole c_cc array.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

VtermTerminal::VtermTerminal(LaunchOptions options) : rows_(options.rows), columns_(options.columns) {
  // A test writing to a pipe its child has closed gets an error, not death.
  ::signal(SIGPIPE, SIG_IGN);
  SetUpEmulator();
  // A constructor that throws never gets its destructor run, so a failed start has to release the
  // descriptors, child and emulator here.
  try {
    Start(options);
  } catch (...) {
    Close();
    throw;
  }
}

VtermTerminal::~VtermTerminal() { Close(); }

void VtermTerminal::Close() {
  // Once status_ is set the child has been reaped and its pid may belong to another process. The
  // test for a positive pid matters too: kill with -1 would address every process it may signal.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  for (int* fd : {&master_, &slave_, &inputPipe_, &outputPipe_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  // The screen belongs to the emulator and is freed with it, so screen_ needs no release of its
  // own.
  if (vt_ != nullptr) vterm_free(vt_);
  vt_ = nullptr;
}

void VtermTerminal::SetUpEmulator() {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Callbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  // No alternate buffer is allocated, so a child that asks for the alternate screen keeps drawing
  // on the one screen tests read.
  vterm_screen_enable_altscreen(screen_, 0);
  vterm_screen_set_callbacks(screen_, &Callbacks::kScreen, this);
  // The callbacks are registered before this hard reset so that the cursor properties it announces
  // reach the fields.
  vterm_screen_reset(screen_, 1);
}

void VtermTerminal::Start(const LaunchOptions& options) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("posix_openpt");
  char slaveName[128] = {};
  if (::ptsname_r(master_, slaveName, sizeof slaveName) != 0) Fail("ptsname_r");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The size is set before the fork, so the child's first size query already gets the requested
  // rows and columns.
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
  slave_ = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Modes are recorded before the child exists and can change them.
  if (slave_ < 0 || ::tcgetattr(slave_, &initialModes_) != 0) Fail("opening the terminal side");

  // The child's standard input and output when they are not the terminal.
  int childIn = -1;
  int childOut = -1;
  if (options.input == Stream::kFile) {
    childIn = ::open(options.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (childIn < 0) Fail("opening " + options.inputFile);
  } else if (options.input == Stream::kPipe) {
    int fds[2];
    // Close-on-exec keeps the child from inheriting the test's write end, which would stop it from
    // seeing end of input after CloseInput.
    if (::pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2");
    childIn = fds[0];
    inputPipe_ = fds[1];
  }
  if (options.output == Stream::kFile) {
    childOut = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (childOut < 0) Fail("creating " + options.outputFile);
  } else if (options.output == Stream::kPipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2");
    outputPipe_ = fds[0];
    childOut = fds[1];
  }
  // Reports a failed start: a successful execve closes the write end and the parent reads zero
  // bytes, while a failure sends the errno value through it.
  int execError[2];
  if (::pipe2(execError, O_CLOEXEC) != 0) Fail("pipe2");

  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.path.c_str()));
  for (const auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : options.env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // The blocked-signal mask and ignored signals both survive execve, including the SIGPIPE
    // setting made in the constructor, so both are put back to defaults.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGCHLD}) {
      ::signal(signo, SIG_DFL);
    }
    const rlimit noCore{0, 0};  // a child killed by SIGQUIT leaves no core file behind
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setsid();
    // The session's controlling terminal from now on, unless asked otherwise.
    const int tty = ::open(slaveName, options.controllingTerminal ? O_RDWR : O_RDWR | O_NOCTTY);
    // TIOCSCTTY needs a session leader without a controlling terminal, which setsid has just made
    // of the child.
    if (tty < 0 || (options.controllingTerminal && ::ioctl(tty, TIOCSCTTY, 0) != 0)) {
      const int error = errno;
      (void)!::write(execError[1], &error, sizeof error);
      ::_exit(127);
    }
    ::dup2(childIn >= 0 ? childIn : tty, STDIN_FILENO);
    ::dup2(childOut >= 0 ? childOut : tty, STDOUT_FILENO);
    ::dup2(tty, STDERR_FILENO);
    // If the open returned 0, 1 or 2, that descriptor is now a standard stream and must stay open.
    if (tty > STDERR_FILENO) ::close(tty);
    // The flag belongs to the open file description, so standard streams duplicated from tty share
    // it, while the harness's separately opened slave_ does not.
    if (options.nonBlockingTerminal) ::fcntl(STDERR_FILENO, F_SETFL, ::fcntl(STDERR_FILENO, F_GETFL) | O_NONBLOCK);
    ::execve(argv[0], argv.data(), envp.data());
    const int error = errno;
    (void)!::write(execError[1], &error, sizeof error);
    ::_exit(127);
  }

  ::close(execError[1]);
  // The parent must drop its copy of the output pipe's write end, or ReadOutput would never see
  // the end of the child's output.
  for (int fd : {childIn, childOut}) {
    if (fd >= 0) ::close(fd);
  }
  int error = 0;
  // Blocks until the child has either exec'd or reported an error, so a constructor that returns
  // means the program was started.
  const ssize_t got = ::read(execError[0], &error, sizeof error);
  ::close(execError[0]);
  if (got > 0) {
    Reap(true);
    // Reap may have changed errno, so the child's value is put back for Fail to describe.
    errno = error;
    Fail("starting " + options.path);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // ReadOutput reads until nothing is left; on a blocking descriptor that last read would hang.
  if (outputPipe_ >= 0) ::fcntl(outputPipe_, F_SETFL, ::fcntl(outputPipe_, F_GETFL) | O_NONBLOCK);
}

// A write may take only part of the bytes, so the rest is tried again: if 4 of 10 are taken, 6
// remain. An interrupted write matches no branch and is simply repeated.
void VtermTerminal::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    } else if (wrote < 0 && errno == EAGAIN) {
      // The child is not reading yet and the terminal's input queue is full:
      // keep its output moving meanwhile so neither side blocks the other.
      ReadOutput(kTick);
    } else if (wrote < 0 && errno != EINTR) {
      Fail("writing to the child");
    }
  }
}

void VtermTerminal::SendKeys(std::string_view bytes) {
  if (master_ < 0) throw std::logic_error("SendKeys after Hangup");
  WriteAll(master_, bytes);
}

void VtermTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator is resized before the kernel is told, so what the child redraws on SIGWINCH lands
  // on a screen of the new size.
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
}

void VtermTerminal::Signal(int signo) const {
  // An ended child keeps its pid until Reap collects it, so the pid is still the child's as long
  // as status_ is empty.
  if (!status_) ::kill(pid_, signo);
}

void VtermTerminal::SignalForeground(int signo) const {
  const pid_t group = ::tcgetpgrp(master_);
  // A group of 0 must not reach the kill below, where it would signal the harness's own process
  // group.
  if (group <= 0) Fail("tcgetpgrp");
  ::kill(-group, signo);
}

void VtermTerminal::Hangup() {
  if (master_ >= 0) ::close(master_);
  // poll ignores negative descriptors, so later ReadOutput calls go on serving just the output
  // pipe.
  master_ = -1;
  // The harness's own terminal side would keep the terminal alive.
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

void VtermTerminal::WriteToTerminal(std::string_view bytes) {
  if (slave_ < 0) throw std::logic_error("WriteToTerminal after Hangup");
  // Non-blocking mode makes a full terminal return EAGAIN, on which WriteAll reads the master side
  // and makes room; a blocking write would wait for a reader that is this same thread. The bytes
  // arrive like the child's own, so they are drawn and also appear in Received().
  const int flags = ::fcntl(slave_, F_GETFL);
  ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  WriteAll(slave_, bytes);
  ::fcntl(slave_, F_SETFL, flags);
}

void VtermTerminal::HoldOutput(bool held) const {
  if (slave_ < 0) throw std::logic_error("HoldOutput after Hangup");
  ::tcflow(slave_, held ? TCOOFF : TCOON);
}

void VtermTerminal::WriteInput(std::string_view bytes) {
  if (inputPipe_ < 0) throw std::logic_error("standard input is not a pipe");
  WriteAll(inputPipe_, bytes);
}

void VtermTerminal::CloseInput() {
  // The child reads what is still in the pipe before it sees end of input. A second call does
  // nothing, and WriteInput throws from then on.
  if (inputPipe_ >= 0) ::close(inputPipe_);
  inputPipe_ = -1;
}

void VtermTerminal::Feed(const char* bytes, std::size_t length) {
  received_.append(bytes, length);
  // Callbacks run inside this call, so cursor state and the bell count are current when it
  // returns.
  vterm_input_write(vt_, bytes, length);
}

bool VtermTerminal::ReadOutput(milliseconds timeout) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {outputPipe_, POLLIN, 0}};
  const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
  // A timeout and an interrupted poll both count as no output; callers loop on their own
  // deadlines.
  if (ready <= 0) return false;
  bool any = false;
  char buffer[65536];
  if (master_ >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    for (;;) {
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;  // EAGAIN: all read; EIO: the terminal side is closed
      Feed(buffer, static_cast<std::size_t>(got));
      any = true;
    }
  }
  if (outputPipe_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    for (;;) {
      const ssize_t got = ::read(outputPipe_, buffer, sizeof buffer);
      if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
        any = true;
        continue;
      }
      if (got == 0) {  // the child's end is closed
        ::close(outputPipe_);
        // Left open, an ended pipe would make each later poll return at once, and the waiting
        // loops would spin.
        outputPipe_ = -1;
      }
      break;
    }
  }
  return any;
}

void VtermTerminal::Reap(bool wait) {
  if (status_) return;
  int raw = 0;
  rusage usage{};
  pid_t got;
  do {
    // wait4 also delivers the child's resource usage. Without `wait` it returns 0 while the child
    // runs, and status_ then stays empty.
    got = ::wait4(pid_, &raw, wait ? 0 : WNOHANG, &usage);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return;
  ExitStatus status;
  status.exited = WIFEXITED(raw);
  status.code = status.exited ? WEXITSTATUS(raw) : 0;
  status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  status.usage = usage;
  status_ = status;
}

void VtermTerminal::Drain() {
  if (drained_) return;
  // The harness holds slave_ open, so the child's exit alone brings no end-of-file on the master,
  // and silence has to serve instead. Each arrival restarts the quiet period: output at 0 and 80
  // ms ends the loop near 180 ms.
  while (ReadOutput(kQuiet)) {
  }
  drained_ = true;
}

bool VtermTerminal::WaitFor(const Condition& condition, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the clock, so a zero timeout still succeeds when the condition already holds.
    // After the child ends, one Drain is followed by one more test on the complete output, even
    // past the deadline, before giving up.
    if (condition(*this)) return true;
    if (status_) {
      if (drained_) return false;
      Drain();
      continue;
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // The short tick bounds how late an exit is noticed: with 45 ms left and no output, the waits
    // are about 20, 20 and 5 ms.
    ReadOutput(std::min(left, kTick));
    Reap(false);
  }
}

bool VtermTerminal::WaitForText(int row, std::string_view text, milliseconds timeout) {
  const std::string wanted(text);
  return WaitFor([row, &wanted](const VtermTerminal& t) { return t.Row(row).find(wanted) != std::string::npos; },
                 timeout);
}

bool VtermTerminal::WaitForText(std::string_view text, milliseconds timeout) {
  const std::string wanted(text);
  return WaitFor(
      [&wanted](const VtermTerminal& t) {
        for (int row = 1; row <= t.rows(); ++row) {
          if (t.Row(row).find(wanted) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool VtermTerminal::WaitForRow(int row, std::string_view text, milliseconds timeout) {
  return WaitFor([row, text](const VtermTerminal& t) { return t.TrimmedRow(row) == text; }, timeout);
}

std::optional<ExitStatus> VtermTerminal::WaitForExit(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Reading while waiting lets a child blocked on a full terminal or pipe finish writing and
    // exit.
    ReadOutput(std::min(left, kTick));
    Reap(false);
  }
  Drain();
  return status_;
}

// Runs for the full duration even if the child ends; ReadOutput returns early when output comes,
// so the remaining time is computed anew on each pass.
void VtermTerminal::Pump(milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    ReadOutput(std::min(left, kTick));
    Reap(false);
  }
}

CellView VtermTerminal::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  CellView view;
  // Only the cell's first code point is kept; Row also includes combining marks.
  view.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  view.fg = ConvertColour(vt_, cell.fg, true);
  view.bg = ConvertColour(vt_, cell.bg, false);
  view.bold = cell.attrs.bold != 0;
  view.blink = cell.attrs.blink != 0;
  view.reverse = cell.attrs.reverse != 0;
  return view;
}

std::string VtermTerminal::Row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    if (cell.chars[0] == 0) {
      text.push_back(' ');
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
    }
    // A wide character also covers the next cell: at column 5 with width 2, the loop goes on at 7.
    // Byte offsets in the result therefore need not equal columns.
    if (cell.width > 1) column += cell.width - 1;
  }
  return text;
}

std::string VtermTerminal::TrimmedRow(int row) const {
  std::string text = Row(row);
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased. For
  // "ab  " it gives 1, and erasing starts at 2.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string VtermTerminal::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    text += TrimmedRow(row);
    text += '\n';
  }
  return text;
}

Position VtermTerminal::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  // libvterm counts from 0, the harness from 1.
  return {pos.row + 1, pos.col + 1};
}

CellView VtermTerminal::Pen() const {
  const VTermState* state = vterm_obtain_state(vt_);
  // One union is reused for all five queries, so each result is copied out, through the member
  // that fits the attribute, before the next query overwrites it.
  VTermValue value{};
  CellView pen;
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  pen.fg = ConvertColour(vt_, value.color, true);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  pen.bg = ConvertColour(vt_, value.color, false);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
  pen.bold = value.boolean != 0;
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
  pen.blink = value.boolean != 0;
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value);
  pen.reverse = value.boolean != 0;
  return pen;
}

termios VtermTerminal::TtyModes() const {
  termios modes{};
  if (slave_ < 0 || ::tcgetattr(slave_, &modes) != 0) Fail("tcgetattr");
  return modes;
}

}  // namespace kestrova::testing
