// A program run in a pseudo-terminal and watched through a terminal emulator
// (libvterm): what the child writes is drawn into an emulated screen that
// tests read cell by cell, as a person would see it. Keys go in as the bytes a
// terminal sends. Rows and columns count from 1.
//
// Nothing here runs in the background: output is read while a test waits
// (WaitFor..., Pump), so every wait also keeps the child's output flowing and
// answers the terminal queries it sends.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kestrova::testing {

// Long enough for a loaded machine and the sanitizer build, where the
// slowest step (a start, or the end pause) takes well under a second; short
// enough that a program that stops answering fails its test in seconds. A
// test that passes never waits this long.
inline constexpr std::chrono::milliseconds kPatience{5'000};

struct Position {
  int row = 0;
  int column = 0;
  friend bool operator==(Position, Position) = default;
};
std::ostream& operator<<(std::ostream& out, Position position);

// Cursor shapes as the terminal reports them (DECSCUSR 0, 1 and 2 give a
// block, 3 and 4 an underline, 5 and 6 a bar).
inline constexpr int kCursorBlock = 1;
inline constexpr int kCursorUnderline = 2;
inline constexpr int kCursorBar = 3;

struct Colour {
  bool isDefault = false;  // the terminal's own default for this role (SGR 39 / 49)
  // The palette index when the terminal reports an indexed colour, or when an
  // RGB colour equals one of the 16 standard palette entries; -1 otherwise.
  int index = -1;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct CellView {
  char32_t glyph = U' ';  // an empty cell reads as a blank
  Colour fg;
  Colour bg;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

struct ExitStatus {
  bool exited = false;  // ended by exit(): `code` holds the status
  int code = 0;
  int signal = 0;       // killed by this signal when not `exited`
  rusage usage{};       // the child's own CPU use, as wait4 reports it

  std::chrono::microseconds cpuTime() const;
  bool IsExit(int status) const { return exited && code == status; }
  bool IsSignal(int signo) const { return !exited && signal == signo; }
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// Where the child's standard input or output goes.
enum class Stream {
  kTerminal,  // the pseudo-terminal
  kPipe,      // a pipe to or from the test (WriteInput / Output())
  kFile,      // the named file (read for input; created or truncated for output)
};

struct LaunchOptions {
  std::string path;
  std::vector<std::string> args;  // after argv[0], which is `path`
  std::vector<std::string> env{"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  int rows = 25;
  int columns = 80;
  Stream input = Stream::kTerminal;
  std::string inputFile;
  Stream output = Stream::kTerminal;
  std::string outputFile;
  // False: the child has the terminal only as its standard streams, as a
  // program given another terminal's device, so closing it sends no hang-up
  // signal and the child finds it gone when it reads.
  bool controllingTerminal = true;
  // The child's description of the terminal left non-blocking (O_NONBLOCK),
  // as a program before it may leave it.
  bool nonBlockingTerminal = false;

  // Sets one variable of `env`, replacing it if it is there.
  void SetEnv(std::string_view name, std::string_view value);
};

// An interactive shell with the prompt "$ ", as a user starts programs from.
inline LaunchOptions InteractiveShell() {
  LaunchOptions shell;
  shell.path = "/bin/sh";
  shell.args = {"-i"};
  shell.SetEnv("PS1", "$ ");
  return shell;
}

class VtermTerminal {
 public:
  // Starts the child; throws std::runtime_error when it cannot be started.
  explicit VtermTerminal(LaunchOptions options);
  ~VtermTerminal();  // kills the child if it is still running
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  // --- Driving the child ------------------------------------------------------
  void SendKeys(std::string_view bytes);
  // Sets the window size as a terminal does when its window is resized
  // (TIOCSWINSZ, which sends SIGWINCH), and resizes the emulated screen.
  void Resize(int rows, int columns);
  void Signal(int signo) const;
  // Signals the terminal's foreground process group, as the terminal's own
  // keys would (for a child run under a job-control shell).
  void SignalForeground(int signo) const;
  // Closes the terminal as when its window is closed; afterwards only the
  // child's end and what was drawn before can be looked at.
  void Hangup();
  // Writes to the terminal as another program on it would (a shell while
  // the child is stopped, say).
  void WriteToTerminal(std::string_view bytes);
  // Holds the terminal's output (tcflow TCOOFF), as flow control or a slow
  // link does, or lets it go again: a held terminal takes no bytes.
  void HoldOutput(bool held) const;
  // For Stream::kPipe input.
  void WriteInput(std::string_view bytes);
  void CloseInput();

  // --- Waiting (the timeouts are for waiting only; never measure them) --------
  using Condition = std::function<bool(const VtermTerminal&)>;
  // True as soon as `condition` holds; false when the time ran out or the
  // child ended and its output was read to the end without it holding.
  bool WaitFor(const Condition& condition, std::chrono::milliseconds timeout = kPatience);
  // Waits until `text` stands somewhere in the row, or anywhere on the screen.
  bool WaitForText(int row, std::string_view text, std::chrono::milliseconds timeout = kPatience);
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kPatience);
  // Waits until the row, without its trailing blanks, is exactly `text`.
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = kPatience);
  // The child's end, after its output has been read; empty if it is still running.
  std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout = kPatience);
  // Keeps reading output for `duration` (for idle measurements).
  void Pump(std::chrono::milliseconds duration);

  // --- What the terminal shows ------------------------------------------------
  int rows() const noexcept { return rows_; }
  int columns() const noexcept { return columns_; }
  CellView Cell(int row, int column) const;
  // The row as UTF-8, every column, empty cells as blanks.
  std::string Row(int row) const;
  // The row without its trailing blanks.
  std::string TrimmedRow(int row) const;
  // Every row with trailing blanks removed, one per line: for failure messages.
  std::string ScreenText() const;
  Position Cursor() const;
  bool CursorVisible() const noexcept { return cursorVisible_; }
  // kCursorBlock, kCursorUnderline or kCursorBar, as last set.
  int CursorShape() const noexcept { return cursorShape_; }
  bool CursorBlink() const noexcept { return cursorBlink_; }
  // The colours and attributes the next character written would get.
  CellView Pen() const;
  int Bells() const noexcept { return bells_; }
  // Every byte the child wrote to the terminal, in order.
  const std::string& Received() const noexcept { return received_; }
  // What the child wrote to a Stream::kPipe standard output.
  const std::string& Output() const noexcept { return output_; }

  // --- The tty ---------------------------------------------------------------
  // The terminal's modes now (read through the terminal side, which the
  // harness keeps open so they can still be read after the child ended).
  termios TtyModes() const;
  // The modes the child found when it started.
  const termios& InitialModes() const noexcept { return initialModes_; }
  pid_t pid() const noexcept { return pid_; }

 private:
  void Start(const LaunchOptions& options);
  void Close();
  void SetUpEmulator();
  // Waits up to `timeout` for output and reads all there is; true if any came.
  bool ReadOutput(std::chrono::milliseconds timeout);
  void Feed(const char* bytes, std::size_t length);
  void Reap(bool wait);
  // After the child ended: reads until the terminal stays quiet.
  void Drain();
  void WriteAll(int fd, std::string_view bytes);

  struct Callbacks;  // libvterm's callbacks; see the .cpp
  friend struct Callbacks;

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;      // kept open so the modes can be read after the child ends
  int inputPipe_ = -1;  // the test's end of a kPipe standard input
  int outputPipe_ = -1; // the test's end of a kPipe standard output
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  bool drained_ = false;
  termios initialModes_{};

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  int cursorShape_ = kCursorBlock;
  bool cursorBlink_ = true;
  int bells_ = 0;
  std::string received_;
  std::string output_;
};

// True when the modes that matter to a user (input, output, control and local
// flags and the control characters) are the same.
bool SameModes(const termios& a, const termios& b);

// Bytes a terminal (xterm and most others) sends for named keys.
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kShiftTab = "\x1b[Z";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kIns = "\x1b[2~";
inline constexpr std::string_view kDel = "\x1b[3~";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view kCtrlUp = "\x1b[1;5A";
inline constexpr std::string_view kCtrlRight = "\x1b[1;5C";
inline constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view kCtrlHome = "\x1b[1;5H";
inline constexpr std::string_view kCtrlEnd = "\x1b[1;5F";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF2 = "\x1bOQ";
inline constexpr std::string_view kF3 = "\x1bOR";
inline constexpr std::string_view kF4 = "\x1bOS";
inline constexpr std::string_view kF5 = "\x1b[15~";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kF12 = "\x1b[24~";
inline constexpr std::string_view kShiftF1 = "\x1b[1;2P";
inline constexpr std::string_view kCtrlF5 = "\x1b[15;5~";
inline constexpr std::string_view kPause = "\x1b[57362u";  // as the kitty keyboard protocol reports it

// The byte of Ctrl with a letter (or @ [ \ ] ^ _): Ctrl('C') is 3.
constexpr char Ctrl(char key) noexcept { return static_cast<char>(key & 0x1F); }
// Alt with a key: Esc, then the key.
inline std::string Alt(char key) { return std::string("\x1b") + key; }
}  // namespace keys

}  // namespace kestrova::testing
