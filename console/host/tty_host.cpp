// The terminal host: the display drawn, keys read, redirected output written.
// The tty modes are in tty_modes.cpp, the restore in terminal_record.cpp,
// the signals in signals.cpp and the redirected output in pending_output.cpp.
//
// What the program sends to the terminal (built by the renderer: the grid in
// render.cpp, the too-small notice in render_notice.cpp, the hand-back in
// render_restore.cpp; sent from here in one write() per update):
//   ESC[?25l ESC[?25h     hide, show the cursor
//   ESC[3 q ESC[1 q       cursor shape: blinking underline (normal), blinking block (insert)
//   ESC[0 q               the terminal's default cursor shape (at the end)
//   ESC[?2c ESC[?4c ESC[?0c  the same on the Linux console: underline, lower half, default
//   ESC[?7l ESC[?7h       autowrap off while running, on again at the end
//   ESC= ESC>             application keypad mode while running, off at the end
//   ESC[?2004h ESC[?2004l bracketed paste while running, off at the end
//   ESC[4l ESC[?6l        insert mode and origin mode off with every full draw
//                         (the modes and their undo: terminal_modes.h)
//   ESC[1;Nr ESC[r        scroll region rows 1-N; the whole screen
//   ESC[m ESC[0;...m ESC[...m  colours: 0, 1, 22, 5, 25, 30-37, 90-97, 39, 40-47, 49,
//                         38;5;n 48;5;n or 38;2;r;g;b 48;2;r;g;b (the PC's palette, by
//                         what the terminal takes: terminal_traits.cpp, pc_palette.h)
//   ESC[2J ESC[J ESC[K ESC[nX  erase screen, to end of screen, to end of row, n cells (in
//                         the default colours, or in any on terminals that erase in colour;
//                         ESC[J at the end, below the shell's line)
//   ESC[H ESC[rH ESC[r;cH      cursor position
//   ESC[nA ESC[nB ESC[nC ESC[nD  cursor up, down, right, left (n left out when 1)
//   CR, LF, BS, BEL       LF only within the scroll region, and to scroll it
//   text                  code page 437 as UTF-8 (or ASCII look-alikes); never a control byte
//
// The functions a typed key runs through, from the read to the write of its
// echo, are marked [[gnu::hot]]: the linker puts them side by side, so that
// a key woken from sleep touches a few pages of code rather than many.
#include "console/host/tty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/host/key_decoder.h"
#include "console/host/render.h"
#include "console/host/signals.h"
#include "console/host/terminal_record.h"
#include "console/host/write_all.h"

namespace kestrova::console::host {
namespace {

using Clock = std::chrono::steady_clock;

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

// The controlling terminal, when it is the tty that `input` reads: the
// display of a run whose standard output goes elsewhere. -1 otherwise.
int OpenDisplayFor(int input) noexcept {
  if (!IsControllingTerminal(input)) return -1;
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

enum class Ready { kInput, kWake, kInterrupted, kTimeout, kFailed };

// Redirected input is read in large pieces, so that a batch run makes few
// system calls.
constexpr std::size_t kRedirectedReadSize = 64 * 1024;

}  // namespace

void OpenClosedStandardDescriptors() noexcept {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is `fd`: 0, 1 and 2 are tried in turn.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

struct TtyHost::State {
  explicit State(TtyHostOptions chosen);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void Present(const Screen& screen);
  void WriteDisplay(std::string_view bytes);
  void WriteStdout(std::string_view bytes);
  void FlushStdout();
  void Failed(int error);
  void HandleWakeups();
  Ready Wait(int millis);
  void TakeTyped(ssize_t count, const char* bytes, std::size_t size, std::deque<Key>& keys, bool& readOn);
  InputStatus ReadTerminal(std::deque<Key>& keys, std::chrono::milliseconds timeout);
  InputStatus ReadRedirected(std::vector<char>& bytes, std::chrono::milliseconds timeout);

  TtyHostOptions options;
  bool inputIsTerminal;
  bool outputIsTerminal;
  TerminalTraits traits;
  // Where the screen is shown: standard output when it is the terminal, the
  // controlling terminal when only standard input is, or nowhere (-1): the
  // screen then stays an unseen model in memory and Present draws nothing.
  int displayFd = -1;
  bool ownsDisplayFd = false;
  Renderer renderer;
  std::optional<KeyDecoder> decoder;
  TerminalRecord record;
  SignalHandlers handlers;
  int wakeRead = -1;

  const Screen* lastScreen = nullptr;  // repainted after a resize or a stop
  Renderer::RestorePlace restorePlace;  // what the published restore bytes were made for
  std::string frame;  // an update's bytes; kept, so that updates allocate nothing
  bool bell = false;
  bool lost = false;  // the terminal went away
  bool outputFailed = false;
  // Redirected input read for ReadKeys, before it becomes keys.
  std::vector<char> readBuffer;
  bool inputEnded = false;
  Clock::time_point lastByte{};
};

TtyHost::State::State(TtyHostOptions chosen)
    : options(std::move(chosen)),
      inputIsTerminal(::isatty(options.input) == 1),
      outputIsTerminal(::isatty(options.output) == 1),
      traits(DetectTraits(options.environment ? options.environment
                                              : [](const char* name) -> const char* { return std::getenv(name); })),
      renderer(traits) {
  // Before anything is changed: a terminal that takes no control sequences
  // can neither show the screen nor edit an answer.
  if (traits.noControlSequences && (inputIsTerminal || outputIsTerminal)) {
    throw HostFault{HostFault::Kind::kNoControlSequences};
  }
  if (outputIsTerminal) {
    displayFd = options.output;
  } else if (inputIsTerminal) {
    displayFd = OpenDisplayFor(options.input);
    ownsDisplayFd = displayFd >= 0;
  }
  if (displayFd >= 0) renderer.Resize(QuerySize(displayFd));
  decoder.emplace(traits.utf8, EscWaitFor(options.environment ? options.environment("ESCDELAY")
                                                              : std::getenv("ESCDELAY")));
  if (displayFd >= 0) record.display = OpenChannel(displayFd);
  record.output.channel = OpenChannel(options.output);
  if (inputIsTerminal) RecordModes(record.modes, options.input);
  if (inputIsTerminal) OpenWaitingRead(record, options.input);
  if (options.handleSignals) {
    std::array<int, 2> pipeEnds{-1, -1};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = pipeEnds[0];
      record.wakeFd = pipeEnds[1];
    }
    handlers.Install(record);
  }
  Take(record);
}

TtyHost::State::~State() {
  if (!lost && !outputFailed) (void)FlushOutput(record.output);
  Release(record);
  handlers.Uninstall();
  CloseChannel(record.display);
  CloseChannel(record.output.channel);
  if (wakeRead >= 0) ::close(wakeRead);
  CloseWaitingRead(record);
  if (record.wakeFd >= 0) ::close(record.wakeFd);
  if (ownsDisplayFd) ::close(displayFd);
}

[[gnu::hot]] void TtyHost::State::WriteDisplay(std::string_view bytes) {
  if (lost) return;
  // After a stop the terminal is no longer as this update assumes; the
  // repaint that follows replaces the rest.
  if (!WriteAll(displayFd, bytes, &record.continued)) lost = true;
}

void TtyHost::State::WriteStdout(std::string_view bytes) {
  if (lost) return;
  if (const int error = AppendOutput(record.output, bytes); error != 0) Failed(error);
}

void TtyHost::State::FlushStdout() {
  if (lost) return;
  if (const int error = FlushOutput(record.output); error != 0) Failed(error);
}

// Standard output on the terminal: the terminal went away. Redirected: the
// output that a script takes for complete is not, and the run ends here
// rather than go on and end as if all was well.
void TtyHost::State::Failed(int error) {
  if (outputIsTerminal) {
    lost = true;
    return;
  }
  outputFailed = true;
  throw HostFault{HostFault::Kind::kOutputFailed, error};
}

[[gnu::hot]] void TtyHost::State::Present(const Screen& screen) {
  lastScreen = &screen;
  if (displayFd < 0 || lost || record.state != TerminalRecord::kTaken) return;
  if (outputIsTerminal) FlushStdout();  // what was written goes first, where it was written
  std::string& bytes = frame;
  bytes.clear();
  // A bell is one byte: its update moves or hides the cursor only when it
  // draws something (the cursor is hidden while a key is handled).
  const bool ringing = bell;
  if (bell) bytes += '\a';
  bell = false;
  renderer.Update(screen, bytes, ringing);
  // Ready before the write, so that a signal during or right after it
  // still finds restore bytes that fit what is on the screen. They are
  // made again only when what they are made from changes: a typed key
  // mostly leaves them as they are.
  if (const Renderer::RestorePlace place = renderer.restorePlace(); place != restorePlace) {
    PublishRestoreBytes(record, renderer.RestoreSequence());
    restorePlace = place;
  }
  if (!bytes.empty()) WriteDisplay(bytes);
}

[[gnu::hot]] void TtyHost::State::HandleWakeups() {
  bool repaint = false;
  if (record.resized != 0) {
    record.resized = 0;
    if (displayFd >= 0) renderer.Resize(QuerySize(displayFd));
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

[[gnu::hot]] void TtyHost::State::TakeTyped(ssize_t count, const char* bytes, std::size_t size,
                                            std::deque<Key>& keys, bool& readOn) {
  readOn = false;
  if (count > 0) {
    decoder->Feed({bytes, static_cast<std::size_t>(count)}, keys);
    // The time of the last byte matters only while a quiet limit runs from
    // it; a key that leaves none costs no clock read.
    if (decoder->quietLimit()) lastByte = Clock::now();
    readOn = static_cast<std::size_t>(count) == size;
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    lost = true;  // hung up, or end of file on the tty
  }
}

[[gnu::hot]] InputStatus TtyHost::State::ReadTerminal(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  const std::size_t before = keys.size();
  // The clock is read only for a time limit, the caller's or the decoder's:
  // a key awaited without one costs no clock read.
  const bool timed = timeout.count() > 0;
  const auto deadline = timed ? Clock::now() + timeout : Clock::time_point{};
  // After a read that filled its buffer more may have arrived with it (a
  // long paste): read on, without waiting, before the keys are handed over.
  bool readOn = false;
  for (;;) {
    HandleWakeups();
    if (lost) return InputStatus::kTerminalLost;
    const bool quietLimited = decoder->quietLimit().has_value();
    const auto now = timed || quietLimited ? Clock::now() : Clock::time_point{};
    if (quietLimited) {
      const auto quiet = now - lastByte;
      if (quiet >= *decoder->quietLimit()) decoder->Quiet(quiet, keys);
    }
    if (keys.size() > before && !readOn) return InputStatus::kOk;
    if (timed && now >= deadline) return InputStatus::kOk;

    int millis = timeout.count() == 0 || readOn ? 0 : timed ? PollMillis(deadline - now) : -1;
    // Quiet() only ever ends a limit, so one running now ran before it, and `now` was read.
    if (const auto limit = decoder->quietLimit(); limit && millis != 0) {
      const int quietMillis = PollMillis(lastByte + *limit - now);
      millis = millis < 0 ? quietMillis : std::min(millis, quietMillis);
    }
    std::array<char, 512> bytes;
    if (millis < 0 && record.readFd >= 0) {
      TakeTyped(ReadWaiting(record, options.input, bytes.data(), bytes.size()), bytes.data(), bytes.size(), keys, readOn);
      continue;
    }
    switch (Wait(millis)) {
      case Ready::kInput:
        TakeTyped(::read(options.input, bytes.data(), bytes.size()), bytes.data(), bytes.size(), keys, readOn);
        break;
      case Ready::kTimeout:
        if (timeout.count() == 0 || (readOn && keys.size() > before)) return InputStatus::kOk;
        readOn = false;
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

// Appends what one read gives, read straight into the end of `bytes`.
InputStatus TtyHost::State::ReadRedirected(std::vector<char>& bytes, std::chrono::milliseconds timeout) {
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
        const std::size_t at = bytes.size();
        bytes.resize(at + kRedirectedReadSize);
        const ssize_t count = ::read(options.input, bytes.data() + at, kRedirectedReadSize);
        bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        if (count > 0) return InputStatus::kOk;
        if (count == 0) inputEnded = true;
        if (count < 0 && errno != EINTR && errno != EAGAIN) throw HostFault{HostFault::Kind::kInputFailed, errno};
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

[[gnu::hot]] void TtyHost::Present(const Screen& screen) { state_->Present(screen); }

void TtyHost::WriteStdout(std::string_view bytes) {
  State& state = *state_;
  state.WriteStdout(bytes);
  if (state.outputIsTerminal) state.renderer.ForgetCursor();  // these bytes move the terminal's cursor
}

// Redirected output may go straight into the record's pending bytes, which
// every ending writes out; output to the terminal always comes through
// WriteStdout, since it moves the cursor the renderer keeps track of.
OutputSink TtyHost::StdoutSink() {
  State& state = *state_;
  if (state.outputIsTerminal) return {};
  return {state.record.output.bytes.data(), state.record.output.bytes.size(), state.record.output.end};
}

void TtyHost::Bell() { state_->bell = true; }

[[gnu::hot]] InputStatus TtyHost::ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (timeout.count() != 0) state.FlushStdout();
  if (state.inputIsTerminal) return state.ReadTerminal(keys, timeout);
  state.readBuffer.clear();
  const InputStatus status = state.ReadRedirected(state.readBuffer, timeout);
  for (const char byte : state.readBuffer) keys.push_back(Key::Char(static_cast<std::uint8_t>(byte)));
  return status;
}

InputStatus TtyHost::ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (state.inputIsTerminal) return Host::ReadBytes(bytes, timeout);
  if (timeout.count() != 0) state.FlushStdout();
  return state.ReadRedirected(bytes, timeout);
}

bool TtyHost::showsScreen() const { return state_->displayFd >= 0; }

void TtyHost::DiscardTypeahead() {
  State& state = *state_;
  if (state.inputIsTerminal) DiscardTypedInput(state.options.input);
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
  Release(state.record);
}

}  // namespace kestrova::console::host
