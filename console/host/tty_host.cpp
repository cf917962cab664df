// The terminal host. Every termios call of the program is in this file.
//
// What the program sends to the terminal (built by render.cpp, sent from here
// in one write() per update):
//   ESC[?25l ESC[?25h     hide, show the cursor
//   ESC[3 q ESC[1 q       cursor shape: blinking underline (normal), blinking block (insert)
//   ESC[0 q               the terminal's default cursor shape (at the end)
//   ESC[?7l ESC[?7h       autowrap off while running, on again at the end
//   ESC[1;Nr ESC[r        scroll region rows 1-N; the whole screen
//   ESC[m ESC[0;...m ESC[...m  colours: 0, 1, 22, 5, 25, 30-37, 90-97, 39, 40-47, 49
//   ESC[2J ESC[J ESC[K ESC[nX  erase screen, to end of screen, to end of row, n cells
//   ESC[H ESC[rH ESC[r;cH      cursor position
//   ESC[nA ESC[nB ESC[nC ESC[nD  cursor up, down, right, left (n left out when 1)
//   CR, LF, BS, BEL       LF only within the scroll region, and to scroll it
//   text                  code page 437 as UTF-8 (or ASCII look-alikes); never a control byte
#include "console/host/tty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/host/key_decoder.h"
#include "console/host/render.h"

namespace kestrova::console::host {
namespace {

using Clock = std::chrono::steady_clock;

// What the signal handlers need to give the terminal back. Everything is
// prepared beforehand, so that giving it back is one write() and one
// tcsetattr(), both safe in a signal handler.
struct TerminalRecord {
  static constexpr int kReleased = 0;   // as found: nothing to do
  static constexpr int kTaken = 1;      // raw mode and our screen
  static constexpr int kSuspended = 2;  // given back for a stop; taken again on SIGCONT

  volatile sig_atomic_t state = kReleased;
  int ttyFd = -1;      // the tty whose modes were changed, or -1
  int displayFd = -1;  // where the restore bytes go, or -1
  termios found{};
  termios raw{};
  bool sigintIgnored = false;  // input is not a terminal: SIGINT is ignored for the run
  struct sigaction sigintFound {};
  // Two copies of the restore bytes: the program fills the idle one and then
  // switches, so a handler never sees one half written.
  std::array<std::array<char, 96>, 2> restore{};
  std::array<std::size_t, 2> restoreLength{};
  volatile sig_atomic_t restoreSlot = 0;
  int wakeFd = -1;  // the self-pipe's write end: wakes a waiting ReadKeys
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
};

// The record the signal handlers act on (one host at a time handles signals).
TerminalRecord* g_signalTarget = nullptr;

constexpr std::array<int, 5> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE};
constexpr std::array<int, 8> kHandledSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE, SIGTSTP, SIGCONT, SIGWINCH};

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kHandledSignals) sigaddset(&set, signal);
  return set;
}

// Keeps the handlers out while the program changes the record's state.
class SignalBlock {
 public:
  SignalBlock() noexcept {
    const sigset_t set = HandledSet();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

void SetDisposition(int signal, void (*handler)(int)) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = HandledSet();
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void Wake(const TerminalRecord& record) noexcept {
  if (record.wakeFd < 0) return;
  const char byte = 0;
  (void)!::write(record.wakeFd, &byte, 1);
}

// The one restore path, for every ending and for a stop. Safe to call twice
// and from a signal handler.
void GiveBack(TerminalRecord& record, int next) noexcept {
  if (record.state != TerminalRecord::kTaken) return;
  record.state = next;
  const auto slot = static_cast<std::size_t>(record.restoreSlot);
  if (record.displayFd >= 0 && record.restoreLength[slot] > 0) {
    (void)!::write(record.displayFd, record.restore[slot].data(), record.restoreLength[slot]);
  }
  if (record.ttyFd >= 0) tcsetattr(record.ttyFd, TCSANOW, &record.found);
  if (record.sigintIgnored) sigaction(SIGINT, &record.sigintFound, nullptr);
}

// After a stop: raw mode again, and a full repaint by the next ReadKeys.
void TakeAgain(TerminalRecord& record) noexcept {
  if (record.state == TerminalRecord::kReleased) return;
  record.state = TerminalRecord::kTaken;
  if (record.ttyFd >= 0) tcsetattr(record.ttyFd, TCSANOW, &record.raw);
  if (record.sigintIgnored) SetDisposition(SIGINT, SIG_IGN);
  record.continued = 1;
  Wake(record);
}

// Lets `signal` take its default action, so the shell sees the usual status.
void ReraiseWithDefault(int signal) noexcept {
  SetDisposition(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

void OnEndingSignal(int signal) {
  if (g_signalTarget != nullptr) GiveBack(*g_signalTarget, TerminalRecord::kReleased);
  ReraiseWithDefault(signal);
}

void OnStopSignal(int) {
  const int savedErrno = errno;
  if (g_signalTarget != nullptr) GiveBack(*g_signalTarget, TerminalRecord::kSuspended);
  ReraiseWithDefault(SIGTSTP);  // stopped here until SIGCONT
  SetDisposition(SIGTSTP, OnStopSignal);
  if (g_signalTarget != nullptr) TakeAgain(*g_signalTarget);
  errno = savedErrno;
}

void OnContinueSignal(int) {
  const int savedErrno = errno;
  if (g_signalTarget != nullptr) TakeAgain(*g_signalTarget);
  errno = savedErrno;
}

void OnResizeSignal(int) {
  const int savedErrno = errno;
  if (g_signalTarget != nullptr) {
    g_signalTarget->resized = 1;
    Wake(*g_signalTarget);
  }
  errno = savedErrno;
}

// No echo, no line editing, no signals or flow control from keys, Enter as
// 13 and Ctrl-J as 10, eight-bit input, output as it is written.
termios MakeRaw(termios modes) noexcept {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

TerminalSize QuerySize(int fd) noexcept {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return TerminalSize{0, 0};  // the renderer assumes 80x25
  return TerminalSize{size.ws_row, size.ws_col};
}

// Milliseconds for poll(), rounded up so that a wait never ends early.
int PollMillis(Clock::duration wait) noexcept {
  if (wait <= Clock::duration::zero()) return 0;
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::min<decltype(millis)>(millis, INT_MAX));
}

// Waits until `fd` takes more output (it was opened without blocking).
void AwaitOutput(int fd) noexcept {
  pollfd ready{fd, POLLOUT, 0};
  ::poll(&ready, 1, -1);
}

void WriteFully(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      AwaitOutput(fd);
    } else if (written == 0 || errno != EINTR) {
      return;  // nowhere to put it
    }
  }
}

enum class Ready { kInput, kWake, kInterrupted, kTimeout, kFailed };

}  // namespace

struct TtyHost::State {
  explicit State(TtyHostOptions chosen);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void Present(const Screen& screen);
  void WriteDisplay(std::string_view bytes);
  void FlushStdout();
  void UpdateRestoreBytes();
  void HandleWakeups();
  Ready Wait(int millis);
  InputStatus ReadTerminal(std::deque<Key>& keys, std::chrono::milliseconds timeout);
  InputStatus ReadRedirected(std::deque<Key>& keys, std::chrono::milliseconds timeout);
  void InstallSignals();
  void UninstallSignals();
  void Release();

  TtyHostOptions options;
  bool inputIsTerminal;
  bool outputIsTerminal;
  TerminalTraits traits;
  Renderer renderer;
  std::optional<KeyDecoder> decoder;
  TerminalRecord record;
  int wakeRead = -1;
  std::array<struct sigaction, kHandledSignals.size()> foundActions{};
  std::array<bool, kHandledSignals.size()> installed{};

  const Screen* lastScreen = nullptr;  // repainted after a resize or a stop
  std::string pendingStdout;
  bool bell = false;
  bool lost = false;  // the terminal went away
  bool inputEnded = false;
  Clock::time_point lastByte{};
};

TtyHost::State::State(TtyHostOptions chosen)
    : options(std::move(chosen)),
      inputIsTerminal(::isatty(options.input) == 1),
      outputIsTerminal(::isatty(options.output) == 1),
      traits(DetectTraits(options.environment ? options.environment
                                              : [](const char* name) -> const char* { return std::getenv(name); })),
      // When standard output is not a terminal there is no display to draw
      // on: the screen stays an unseen model in memory, and Present draws nothing.
      renderer(traits, outputIsTerminal ? QuerySize(options.output) : TerminalSize{}) {
  decoder.emplace(traits.utf8, EscWaitFor(options.environment ? options.environment("ESCDELAY")
                                                              : std::getenv("ESCDELAY")));
  record.displayFd = outputIsTerminal ? options.output : -1;
  if (inputIsTerminal && tcgetattr(options.input, &record.found) == 0) {
    record.raw = MakeRaw(record.found);
    record.ttyFd = options.input;
  }
  if (options.handleSignals) {
    std::array<int, 2> pipeEnds{-1, -1};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = pipeEnds[0];
      record.wakeFd = pipeEnds[1];
    }
    InstallSignals();
  }
  const SignalBlock block;
  if (record.ttyFd >= 0) tcsetattr(record.ttyFd, TCSANOW, &record.raw);
  if (!inputIsTerminal && options.handleSignals) {
    // Ctrl-C on the terminal must not stop a run that reads its input from elsewhere.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    record.sigintIgnored = sigaction(SIGINT, &ignore, &record.sigintFound) == 0;
  }
  record.state = TerminalRecord::kTaken;
}

TtyHost::State::~State() {
  FlushStdout();
  Release();
  UninstallSignals();
  if (wakeRead >= 0) ::close(wakeRead);
  if (record.wakeFd >= 0) ::close(record.wakeFd);
}

void TtyHost::State::Release() {
  const SignalBlock block;
  GiveBack(record, TerminalRecord::kReleased);
}

void TtyHost::State::InstallSignals() {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    const int signal = kHandledSignals[i];
    if (sigaction(signal, nullptr, &foundActions[i]) != 0) continue;
    const bool ending = std::find(kEndingSignals.begin(), kEndingSignals.end(), signal) != kEndingSignals.end();
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (ending && foundActions[i].sa_handler == SIG_IGN) continue;
    if (signal == SIGINT && !inputIsTerminal) continue;  // ignored for the run instead
    installed[i] = true;
  }
  g_signalTarget = &record;
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    if (!installed[i]) continue;
    const int signal = kHandledSignals[i];
    void (*handler)(int) = OnEndingSignal;
    if (signal == SIGTSTP) handler = OnStopSignal;
    if (signal == SIGCONT) handler = OnContinueSignal;
    if (signal == SIGWINCH) handler = OnResizeSignal;
    SetDisposition(signal, handler);
  }
}

void TtyHost::State::UninstallSignals() {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    if (installed[i]) sigaction(kHandledSignals[i], &foundActions[i], nullptr);
    installed[i] = false;
  }
  if (g_signalTarget == &record) g_signalTarget = nullptr;
}

void TtyHost::State::UpdateRestoreBytes() {
  const std::string bytes = renderer.RestoreSequence();
  const auto idle = static_cast<std::size_t>(1 - record.restoreSlot);
  const std::size_t length = std::min(bytes.size(), record.restore[idle].size());
  std::memcpy(record.restore[idle].data(), bytes.data(), length);
  record.restoreLength[idle] = length;
  record.restoreSlot = static_cast<sig_atomic_t>(idle);
}

void TtyHost::State::WriteDisplay(std::string_view bytes) {
  while (!bytes.empty() && !lost) {
    const ssize_t written = ::write(options.output, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      AwaitOutput(options.output);
    } else if (written == 0 || errno != EINTR) {
      lost = true;
    }
    // After a stop the terminal is no longer as this update assumes; the
    // repaint that follows replaces the rest.
    if (record.continued != 0) return;
  }
}

void TtyHost::State::FlushStdout() {
  if (pendingStdout.empty()) return;
  WriteFully(options.output, pendingStdout);
  pendingStdout.clear();
}

void TtyHost::State::Present(const Screen& screen) {
  lastScreen = &screen;
  if (!outputIsTerminal || lost || record.state != TerminalRecord::kTaken) return;
  FlushStdout();
  std::string bytes;
  if (bell) bytes += '\a';
  bell = false;
  renderer.Update(screen, bytes);
  // Ready before the write, so that a signal during or right after it
  // still finds restore bytes that fit what is on the screen.
  UpdateRestoreBytes();
  if (!bytes.empty()) WriteDisplay(bytes);
}

void TtyHost::State::HandleWakeups() {
  bool repaint = false;
  if (record.resized != 0) {
    record.resized = 0;
    if (outputIsTerminal) renderer.Resize(QuerySize(options.output));
    repaint = true;
  }
  if (record.continued != 0) {
    record.continued = 0;
    renderer.Invalidate();
    repaint = true;
  }
  if (repaint && lastScreen != nullptr) Present(*lastScreen);
}

Ready TtyHost::State::Wait(int millis) {
  std::array<pollfd, 2> fds{pollfd{options.input, POLLIN, 0}, pollfd{wakeRead, POLLIN, 0}};
  const nfds_t count = wakeRead >= 0 ? 2 : 1;
  const int result = ::poll(fds.data(), count, millis);
  if (result < 0) return errno == EINTR ? Ready::kInterrupted : Ready::kFailed;
  if (result == 0) return Ready::kTimeout;
  if (count == 2 && fds[1].revents != 0) {
    std::array<char, 64> drain{};
    while (::read(wakeRead, drain.data(), drain.size()) > 0) {
    }
    return Ready::kWake;
  }
  return Ready::kInput;
}

InputStatus TtyHost::State::ReadTerminal(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  const std::size_t before = keys.size();
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    HandleWakeups();
    if (lost) return InputStatus::kTerminalLost;
    const auto now = Clock::now();
    const auto quiet = now - lastByte;
    if (const auto limit = decoder->quietLimit(); limit && quiet >= *limit) decoder->Quiet(quiet, keys);
    if (keys.size() > before) return InputStatus::kOk;
    if (timeout.count() > 0 && now >= deadline) return InputStatus::kOk;

    int millis = timeout.count() == 0 ? 0 : timeout.count() < 0 ? -1 : PollMillis(deadline - now);
    if (const auto limit = decoder->quietLimit(); limit && millis != 0) {
      const int quietMillis = PollMillis(lastByte + *limit - now);
      millis = millis < 0 ? quietMillis : std::min(millis, quietMillis);
    }
    switch (Wait(millis)) {
      case Ready::kInput: {
        std::array<char, 512> bytes{};
        const ssize_t count = ::read(options.input, bytes.data(), bytes.size());
        if (count > 0) {
          lastByte = Clock::now();
          decoder->Feed({bytes.data(), static_cast<std::size_t>(count)}, keys);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
          lost = true;  // hung up, or end of file on the tty
        }
        break;
      }
      case Ready::kTimeout:
        if (timeout.count() == 0) return InputStatus::kOk;
        break;
      case Ready::kFailed:
        lost = true;
        break;
      case Ready::kWake:
      case Ready::kInterrupted:
        break;
    }
  }
}

InputStatus TtyHost::State::ReadRedirected(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    HandleWakeups();
    if (lost) return InputStatus::kTerminalLost;
    if (inputEnded) return InputStatus::kEndOfInput;
    const auto now = Clock::now();
    if (timeout.count() > 0 && now >= deadline) return InputStatus::kOk;
    const int millis = timeout.count() == 0 ? 0 : timeout.count() < 0 ? -1 : PollMillis(deadline - now);
    switch (Wait(millis)) {
      case Ready::kInput: {
        std::array<char, 4096> bytes{};
        const ssize_t count = ::read(options.input, bytes.data(), bytes.size());
        if (count > 0) {
          for (ssize_t i = 0; i < count; ++i) {
            keys.push_back(Key::Char(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)])));
          }
          return InputStatus::kOk;
        }
        if (count == 0 || (errno != EINTR && errno != EAGAIN)) inputEnded = true;
        break;
      }
      case Ready::kTimeout:
        if (timeout.count() == 0) return InputStatus::kOk;
        break;
      case Ready::kFailed:
        inputEnded = true;
        break;
      case Ready::kWake:
      case Ready::kInterrupted:
        break;
    }
  }
}

// --- The Host interface ----------------------------------------------------------

TtyHost::TtyHost() : TtyHost(TtyHostOptions{}) {}
TtyHost::TtyHost(TtyHostOptions options) : state_(std::make_unique<State>(std::move(options))) {}
TtyHost::~TtyHost() = default;

bool TtyHost::stdinIsTerminal() const { return state_->inputIsTerminal; }
bool TtyHost::stdoutIsTerminal() const { return state_->outputIsTerminal; }

void TtyHost::Present(const Screen& screen) { state_->Present(screen); }

void TtyHost::WriteStdout(std::string_view bytes) {
  State& state = *state_;
  state.pendingStdout.append(bytes);
  if (state.outputIsTerminal) state.renderer.ForgetCursor();  // these bytes move the terminal's cursor
  if (state.pendingStdout.size() >= 8192) state.FlushStdout();
}

void TtyHost::Bell() { state_->bell = true; }

InputStatus TtyHost::ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (timeout.count() != 0) state.FlushStdout();
  return state.inputIsTerminal ? state.ReadTerminal(keys, timeout) : state.ReadRedirected(keys, timeout);
}

void TtyHost::DiscardTypeahead() {
  State& state = *state_;
  if (state.inputIsTerminal) tcflush(state.options.input, TCIFLUSH);
  state.decoder.emplace(state.traits.utf8, state.decoder->escWait());
}

void TtyHost::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  timespec left{static_cast<time_t>(seconds.count()),
                static_cast<long>(std::chrono::nanoseconds(duration - seconds).count())};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void TtyHost::Restore(const Screen& screen) {
  State& state = *state_;
  state.FlushStdout();
  state.Present(screen);  // the last changes first, so the cursor goes below what is really shown
  state.Release();
}

}  // namespace kestrova::console::host
