// The terminal host on a pseudo-terminal: raw mode and its restore, drawing,
// reading keys, a terminal that goes away, redirected input and output, and
// the signals (in a child process, which the signal ends or stops).
#include "console/host/tty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/vterm_display.h"

namespace kestrova::console::host {
namespace {

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    SetSize(25, 80);
  }
  ~Pty() {
    CloseMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }

  void SetSize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  void Type(std::string_view bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // What the program has written, until `until` has arrived (or, with an
  // empty `until`, until nothing more comes for a moment). Gives up after a
  // few seconds so that a fault fails the test instead of hanging it.
  std::string Output(std::string_view until = {}) {
    std::string got;
    for (int waited = 0; waited < 5000;) {
      if (!until.empty() && got.find(until) != std::string::npos) break;
      pollfd ready{master_, POLLIN, 0};
      const int quiet = until.empty() ? 100 : 50;
      if (::poll(&ready, 1, quiet) <= 0) {
        if (until.empty()) break;
        waited += quiet;
        continue;
      }
      char bytes[4096];
      const ssize_t count = ::read(master_, bytes, sizeof bytes);
      if (count <= 0) break;
      got.append(bytes, static_cast<std::size_t>(count));
    }
    return got;
  }

  termios Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

const char* Utf8Environment(const char* name) {
  const std::string_view wanted = name;
  if (wanted == "LANG") return "C.UTF-8";
  if (wanted == "TERM") return "xterm-256color";
  return nullptr;
}

TtyHostOptions OnPty(const Pty& pty, bool handleSignals = false) {
  return TtyHostOptions{pty.slave(), pty.slave(), Utf8Environment, handleSignals};
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

// The cursor's default shape, then bracketed paste, keypad mode, autowrap
// and the cursor put back.
constexpr std::string_view kRestoreTail = "\x1b[0 q\x1b[?2004l\x1b>\x1b[?7h\x1b[?25h";

Screen ScreenWithText() {
  Screen screen;
  screen.SetColor(14, 6, 6);
  screen.ClearScreen();
  screen.Locate(3, 10);
  screen.WriteText("Miles per week?");
  return screen;
}

TEST(TtyHost, TakesRawModeAndGivesItBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios found = pty.Modes();
  {
    TtyHost host(OnPty(pty));
    EXPECT_TRUE(host.stdinIsTerminal());
    EXPECT_TRUE(host.stdoutIsTerminal());
    const termios raw = pty.Modes();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    Screen screen;
    host.Restore(screen);
    EXPECT_TRUE(SameModes(pty.Modes(), found));
    host.Restore(screen);  // a second time changes nothing
    EXPECT_TRUE(SameModes(pty.Modes(), found));
  }
  EXPECT_TRUE(SameModes(pty.Modes(), found));
}

// Raw mode clears every mode that would change a key or the output on its
// way, whatever the terminal had set before (stty istrip, inlcr, ...), and
// gives each one back at the end.
TEST(TtyHost, RawModeClearsEveryModeTheTerminalHadSet) {
  struct Mode {
    const char* name;
    tcflag_t termios::*field;
    tcflag_t bit;
  };
  const Mode modes[] = {
      {"ignbrk", &termios::c_iflag, IGNBRK}, {"brkint", &termios::c_iflag, BRKINT},
      {"parmrk", &termios::c_iflag, PARMRK}, {"istrip", &termios::c_iflag, ISTRIP},
      {"inlcr", &termios::c_iflag, INLCR},   {"igncr", &termios::c_iflag, IGNCR},
      {"icrnl", &termios::c_iflag, ICRNL},   {"ixon", &termios::c_iflag, IXON},
      {"opost", &termios::c_oflag, OPOST},   {"echo", &termios::c_lflag, ECHO},
      {"echonl", &termios::c_lflag, ECHONL}, {"icanon", &termios::c_lflag, ICANON},
      {"isig", &termios::c_lflag, ISIG},     {"iexten", &termios::c_lflag, IEXTEN},
  };
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios all = pty.Modes();
  for (const Mode& mode : modes) all.*mode.field |= mode.bit;
  all.c_cc[VMIN] = 0;
  all.c_cc[VTIME] = 5;
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &all), 0);
  const termios found = pty.Modes();
  {
    TtyHost host(OnPty(pty));
    const termios raw = pty.Modes();
    for (const Mode& mode : modes) EXPECT_EQ(raw.*mode.field & mode.bit, 0u) << mode.name;
    EXPECT_EQ(raw.c_cc[VMIN], 1) << "a read waits for one byte";
    EXPECT_EQ(raw.c_cc[VTIME], 0) << "with no time limit of the terminal's own";
    EXPECT_EQ(raw.c_cflag, found.c_cflag) << "the line itself is left as it was";
  }
  const termios after = pty.Modes();
  EXPECT_TRUE(SameModes(after, found));
  EXPECT_EQ(after.c_cc[VMIN], 0);
  EXPECT_EQ(after.c_cc[VTIME], 5);
}

TEST(TtyHost, DrawsTheScreenAndRestoresAtTheEnd) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TtyHost host(OnPty(pty));
  Screen screen = ScreenWithText();
  host.Bell();
  host.Present(screen);
  const std::string drawn = pty.Output();
  EXPECT_EQ(drawn.front(), '\a') << "the bell goes out with the update";
  testing::VtermDisplay display(25, 80, false, true);  // xterm erases in colour
  display.Feed(drawn);
  EXPECT_EQ(display.At(3, 10).ch, U'M');
  EXPECT_EQ(display.At(25, 80).bg, 130) << "brown, the nearest of 256 colours";

  host.Present(screen);
  EXPECT_EQ(pty.Output(), "") << "nothing changed, nothing sent";
  host.Restore(screen);
  const std::string restored = pty.Output();
  EXPECT_TRUE(restored.ends_with(kRestoreTail)) << ::testing::PrintToString(restored);
  EXPECT_NE(restored.find("\x1b[?7h"), std::string::npos);
}

// A key is handled with the cursor hidden in the model; a bell rung then is
// one byte, unless the bell's update draws something, which moves the cursor
// and so hides it as any update would.
TEST(TtyHost, ABellIsOneByteUnlessItsUpdateDrawsSomething) {
  struct Case {
    const char* name;
    bool changeACell;
    std::string_view wanted;  // exactly, or as the start when `prefixOnly`
    bool prefixOnly;
  };
  const Case cases[] = {
      {"nothing else changed", false, "\a", false},
      {"a cell changed too", true, "\a", true},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TtyHost host(OnPty(pty));
    Screen screen = ScreenWithText();
    screen.ShowCursor(CursorShape::kNormal);
    host.Present(screen);  // waiting for a key: the cursor shown after the text
    (void)pty.Output();
    screen.HideCursor();  // the key is being handled
    if (c.changeACell) screen.WriteText("!");
    host.Bell();
    host.Present(screen);
    const std::string rung = pty.Output();
    if (c.prefixOnly) {
      EXPECT_TRUE(rung.starts_with(c.wanted)) << c.name << ": " << ::testing::PrintToString(rung);
      EXPECT_NE(rung.find('!'), std::string::npos) << c.name;
      EXPECT_NE(rung.find("\x1b[?25l"), std::string::npos) << c.name << ": the cursor moved, hidden";
    } else {
      EXPECT_EQ(rung, c.wanted) << c.name;
    }
    screen.ShowCursor(CursorShape::kNormal);  // waiting again
    host.Present(screen);
    const std::string next = pty.Output();
    if (!c.changeACell) {
      EXPECT_EQ(next, "") << c.name << ": the cursor never left";
    }
  }
}

TEST(TtyHost, ReadsKeysAndWaitsNoLongerThanAsked) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TtyHost host(OnPty(pty));
  std::deque<Key> keys;
  EXPECT_EQ(host.ReadKeys(keys, std::chrono::milliseconds(0)), InputStatus::kOk);
  EXPECT_EQ(host.ReadKeys(keys, std::chrono::milliseconds(20)), InputStatus::kOk);
  EXPECT_TRUE(keys.empty());
  pty.Type("ab");
  EXPECT_EQ(host.ReadKeys(keys, std::chrono::milliseconds(-1)), InputStatus::kOk);
  while (keys.size() < 2 && host.ReadKeys(keys, std::chrono::milliseconds(-1)) == InputStatus::kOk) {
  }
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], Key::Char('a'));
  EXPECT_EQ(keys[1], Key::Char('b'));
}

TEST(TtyHost, ATerminalThatGoesAwayEndsTheInput) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TtyHost host(OnPty(pty));
  pty.CloseMaster();
  std::deque<Key> keys;
  EXPECT_EQ(host.ReadKeys(keys, std::chrono::milliseconds(-1)), InputStatus::kTerminalLost);
  EXPECT_EQ(host.ReadKeys(keys, std::chrono::milliseconds(-1)), InputStatus::kTerminalLost);
}

TEST(TtyHost, RedirectedInputIsOneKeyPerByteUntilItsEnd) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  TtyHost host(TtyHostOptions{pipeEnds[0], pty.slave(), Utf8Environment, false});
  EXPECT_FALSE(host.stdinIsTerminal());
  EXPECT_TRUE(host.showsScreen()) << "on the terminal of standard output";
  std::deque<Key> keys;
  EXPECT_EQ(host.ReadKeys(keys, std::chrono::milliseconds(0)), InputStatus::kOk);
  EXPECT_TRUE(keys.empty());
  ASSERT_EQ(::write(pipeEnds[1], "7\r\x1b", 3), 3);
  ::close(pipeEnds[1]);
  EXPECT_EQ(host.ReadKeys(keys, std::chrono::milliseconds(-1)), InputStatus::kOk);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1], Key::Char('\r'));
  EXPECT_EQ(keys[2], Key::Char(27));
  EXPECT_EQ(host.ReadKeys(keys, std::chrono::milliseconds(-1)), InputStatus::kEndOfInput);
  ::close(pipeEnds[0]);
}

// Read as bytes, each read goes after the bytes still held, and the end
// leaves them as they were. With no terminal at either end the screen is
// shown nowhere.
TEST(TtyHost, RedirectedInputAsBytesGoesAfterWhatIsHeld) {
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  {
    TtyHost host(TtyHostOptions{input[0], output[1], Utf8Environment, false});
    EXPECT_FALSE(host.showsScreen());
    std::vector<char> bytes{'x'};
    EXPECT_EQ(host.ReadBytes(bytes, std::chrono::milliseconds(0)), InputStatus::kOk);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "x");
    ASSERT_EQ(::write(input[1], "12\r\n", 4), 4);
    EXPECT_EQ(host.ReadBytes(bytes, std::chrono::milliseconds(-1)), InputStatus::kOk);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "x12\r\n");
    ::close(input[1]);
    EXPECT_EQ(host.ReadBytes(bytes, std::chrono::milliseconds(-1)), InputStatus::kEndOfInput);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "x12\r\n");
  }
  for (const int fd : {input[0], output[0], output[1]}) ::close(fd);
}

TEST(TtyHost, RedirectedOutputGetsTheBytesAndNoScreen) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  {
    TtyHost host(TtyHostOptions{pty.slave(), pipeEnds[1], Utf8Environment, false});
    EXPECT_FALSE(host.stdoutIsTerminal());
    const Screen screen = ScreenWithText();
    host.WriteStdout("Miles per week? ");
    host.Present(screen);
    host.WriteStdout("500\r\n");
    host.Restore(screen);
  }
  ::close(pipeEnds[1]);
  std::string got;
  char bytes[256];
  for (ssize_t count; (count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;) got.append(bytes, static_cast<std::size_t>(count));
  ::close(pipeEnds[0]);
  EXPECT_EQ(got, "Miles per week? 500\r\n");
  EXPECT_EQ(pty.Output(), "") << "no display: nothing on the terminal";
}

// Output that never meets a wait still reaches its file in blocks of 64 KiB.
TEST(TtyHost, RedirectedOutputReachesItsFileAtLeastEvery64KiB) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  char path[] = "/tmp/tty_host_output_XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  {
    TtyHost host(TtyHostOptions{pty.slave(), file, Utf8Environment, false});
    const std::string line = "0123456789abcde\n";  // 16 bytes
    for (int i = 0; i < 4097; ++i) host.WriteStdout(line);
    EXPECT_GE(::lseek(file, 0, SEEK_END), 65536);
  }
  EXPECT_EQ(::lseek(file, 0, SEEK_END), 4097 * 16) << "the rest at the end";
  ::close(file);
}

// --- Signals, in a child process ------------------------------------------------------

// Runs `body` in a child with the host on the pty's slave; returns its pid.
template <typename Body>
pid_t Child(const Pty& pty, Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // a stop must really stop it
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT ends without a core file
    {
      TtyHost host(OnPty(pty, true));
      body(host);
    }
    ::_exit(0);
  }
  return pid;
}

int WaitFor(pid_t pid, int options = 0) {
  int status = 0;
  ::waitpid(pid, &status, options);
  return status;
}

void WaitForKeyQ(TtyHost& host) {
  std::deque<Key> keys;
  while (host.ReadKeys(keys, std::chrono::milliseconds(-1)) == InputStatus::kOk) {
    for (const Key key : keys) {
      if (key == Key::Char('q')) return;
    }
    keys.clear();
  }
}

void CountSignal(int) {}

// The host's handlers go with the host: each signal is handled as before.
TEST(TtyHostSignals, EverySignalIsHandledAsBeforeOnceTheHostIsGone) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGTSTP, SIGCONT, SIGWINCH};
  struct sigaction own {};
  own.sa_handler = CountSignal;
  sigemptyset(&own.sa_mask);
  struct sigaction saved[std::size(signals)];
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    ASSERT_EQ(sigaction(signals[i], &own, &saved[i]), 0);
  }
  { TtyHost host(OnPty(pty, true)); }
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    struct sigaction now {};
    sigaction(signals[i], &saved[i], &now);
    EXPECT_EQ(now.sa_handler, &CountSignal) << strsignal(signals[i]);
  }
}

// Every signal whose default action ends the process, the real-time ones too.
TEST(TtyHostSignals, FatalSignalRestoresAndEndsWithThatSignal) {
  const std::vector<int> signals = {
      SIGTERM, SIGHUP,  SIGQUIT, SIGINT,  SIGPIPE, SIGABRT,   SIGALRM, SIGBUS,  SIGFPE,    SIGILL,
      SIGSEGV, SIGSYS,  SIGTRAP, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,   SIGIO,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
      SIGRTMIN, SIGRTMIN + 1, SIGRTMAX,
  };
  for (const int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const termios found = pty.Modes();
    const pid_t pid = Child(pty, [signal](TtyHost& host) {
      const Screen screen = ScreenWithText();
      host.Present(screen);
      ::kill(::getpid(), signal);
      ::_exit(99);  // not reached
    });
    const std::string output = pty.Output(kRestoreTail);
    const int status = WaitFor(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(output.ends_with(kRestoreTail));
    EXPECT_NE(output.find("\x1b[m\x1b[r\x1b[4H\x1b[J"), std::string::npos) << "right after the text on row 3";
    EXPECT_TRUE(SameModes(pty.Modes(), found));
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_OWN_SEGV_HANDLER 1  // the sanitizer reports a stack overflow itself
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_OWN_SEGV_HANDLER 1
#endif
#endif

// Recursion deep enough to overflow any stack.
[[gnu::noinline]] int Deeper(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth < 0 ? frame[0] : Deeper(depth + 1) + frame[0];
}

// A crash from a stack overflow still gives the terminal back: the handler
// runs on a stack of its own.
TEST(TtyHostSignals, AStackOverflowStillRestoresTheTerminal) {
#ifdef KESTROVA_OWN_SEGV_HANDLER
  GTEST_SKIP() << "the sanitizer takes the crash";
#else
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios found = pty.Modes();
  const pid_t pid = Child(pty, [](TtyHost& host) {
    const rlimit smallStack{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_STACK, &smallStack);
    const Screen screen = ScreenWithText();
    host.Present(screen);
    ::_exit(Deeper(0));  // not reached
  });
  const std::string output = pty.Output(kRestoreTail);
  const int status = WaitFor(pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(output.ends_with(kRestoreTail));
  EXPECT_TRUE(SameModes(pty.Modes(), found));
#endif
}

// An ending signal while the reader of the output pipe has stopped reading
// for a moment: the handler waits for room and writes what the program had
// handed over, not a byte lost.
TEST(TtyHostSignals, AnEndingSignalWaitsForAFullPipeAndLosesNoOutput) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // How many bytes the child's writes have handed over, seen from here.
  void* shared = ::mmap(nullptr, sizeof(std::size_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* handedOver = static_cast<volatile std::size_t*>(shared);
  *handedOver = 0;
  const auto line = [](std::size_t number) {
    char text[17];
    std::snprintf(text, sizeof text, "%015zu\n", number);
    return std::string(text, 16);
  };
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    TtyHost host(TtyHostOptions{pty.slave(), pipeEnds[1], Utf8Environment, true});
    for (std::size_t i = 0;; ++i) {  // far more than the pipe and the pending output hold
      host.WriteStdout(line(i));
      *handedOver = *handedOver + 16;
    }
  }
  ::close(pipeEnds[1]);
  // The child is held once the count stops growing.
  for (std::size_t seen = ~std::size_t{0}; seen != *handedOver;) {
    seen = *handedOver;
    ::usleep(200 * 1000);
  }
  const std::size_t expected = *handedOver;
  ::kill(pid, SIGTERM);
  ::usleep(100 * 1000);  // the reader comes back a moment later
  std::string got;
  char bytes[4096];
  for (ssize_t count; (count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;) got.append(bytes, static_cast<std::size_t>(count));
  ::close(pipeEnds[0]);
  const int status = WaitFor(pid);
  ::munmap(shared, sizeof(std::size_t));
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_GE(expected, std::size_t{65536}) << "the pipe was full";
  EXPECT_GE(got.size(), expected) << "every byte handed over reached the reader";
  std::string lines;
  for (std::size_t i = 0; lines.size() < got.size(); ++i) lines += line(i);
  EXPECT_TRUE(got == lines.substr(0, got.size())) << "in order, none twice";
}

// A write to a pipe never waits with the signals held off: a reader that
// never reads does not keep an ending signal from ending the program.
TEST(TtyHostSignals, AnEndingSignalEndsTheRunThoughThePipesReaderNeverReads) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    TtyHost host(TtyHostOptions{pty.slave(), pipeEnds[1], Utf8Environment, true});
    const std::string block(4096, 'x');
    for (;;) host.WriteStdout(block);  // the pipe fills, and then the pending output
  }
  ::close(pipeEnds[1]);
  ::usleep(300 * 1000);  // long enough to fill both
  ::kill(pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; (ended = ::waitpid(pid, &status, WNOHANG)) == 0 && waited < 3000; waited += 10) {
    ::usleep(10 * 1000);
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    WaitFor(pid);
    ::close(pipeEnds[0]);
    FAIL() << "still running three seconds after SIGTERM";
  }
  ::close(pipeEnds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Fills the terminal's output queue through a description of its own, so
// that the next write to it finds no room.
void FillTerminal(int fd) {
  const int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  const std::string junk(4096, 'x');
  // The pty moves bytes on to its other side a little later: full is when
  // a moment's wait leaves no room.
  for (int round = 0; round < 5; ++round) {
    for (std::size_t piece = junk.size(); piece > 0; piece /= 2) {
      while (::write(own, junk.data(), piece) > 0) {
      }
    }
    ::usleep(20 * 1000);
  }
  ::close(own);
}

// A terminal that takes no more output (its reader busy, or held by XOFF):
// the restore waits for room, and is written whole when the terminal takes
// it again soon, even on a description another program left non-blocking;
// a terminal that never does cannot keep the signal from ending the program.
TEST(TtyHostSignals, TheRestoreWaitsForAFullTerminalWithinABound) {
  struct Case {
    const char* name;
    bool leftNonBlocking;
    bool readAgain;
  };
  for (const Case c : {Case{"read again soon", true, true}, Case{"never read again", false, false}}) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const pid_t pid = Child(pty, [&pty, c](TtyHost& host) {
      host.Present(ScreenWithText());
      if (c.leftNonBlocking) ::fcntl(pty.slave(), F_SETFL, ::fcntl(pty.slave(), F_GETFL) | O_NONBLOCK);
      FillTerminal(pty.slave());
      ::kill(::getpid(), SIGTERM);
      ::_exit(99);  // not reached
    });
    std::string output;
    if (c.readAgain) {
      ::usleep(150 * 1000);
      output = pty.Output(kRestoreTail);
    }
    int status = 0;
    for (int waited = 0; waited < 3000 && ::waitpid(pid, &status, WNOHANG) == 0; waited += 10) ::usleep(10 * 1000);
    if (!WIFSIGNALED(status)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running: a full terminal held the handler";
      continue;
    }
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    if (c.readAgain) {
      EXPECT_TRUE(output.ends_with(kRestoreTail)) << "the restore not written whole";
    }
  }
}

TEST(TtyHostSignals, StopRestoresAndContinueRepaints) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios found = pty.Modes();
  const pid_t pid = Child(pty, [](TtyHost& host) {
    const Screen screen = ScreenWithText();
    host.Present(screen);
    WaitForKeyQ(host);
    host.Restore(screen);
  });
  (void)pty.Output("Miles per week?");
  ::kill(pid, SIGTSTP);
  EXPECT_TRUE(WIFSTOPPED(WaitFor(pid, WUNTRACED)));
  EXPECT_TRUE(pty.Output(kRestoreTail).ends_with(kRestoreTail));
  EXPECT_TRUE(SameModes(pty.Modes(), found));

  ::kill(pid, SIGCONT);
  const std::string repaint = pty.Output("Miles per week?");
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos) << "a full repaint";
  EXPECT_EQ(pty.Modes().c_lflag & ICANON, 0u) << "raw again";
  pty.Type("q");
  const int status = WaitFor(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(SameModes(pty.Modes(), found));
}

TEST(TtyHostSignals, ResizeRepaintsOrShowsTheNotice) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const pid_t pid = Child(pty, [](TtyHost& host) {
    const Screen screen = ScreenWithText();
    host.Present(screen);
    WaitForKeyQ(host);
  });
  (void)pty.Output("Miles per week?");
  pty.SetSize(20, 60);
  ::kill(pid, SIGWINCH);
  EXPECT_NE(pty.Output("80 columns by 23 rows.").find("This window is too small."), std::string::npos);
  pty.SetSize(30, 100);
  ::kill(pid, SIGWINCH);
  const std::string repaint = pty.Output("Miles per week?");
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
  pty.Type("q");
  const int status = WaitFor(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kestrova::console::host
