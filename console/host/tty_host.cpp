// The terminal host: the terminal taken, the display drawn, redirected output
// written, and the Host interface. The waiting read (typed keys, redirected
// input) is in tty_input.cpp, the tty modes in tty_modes.cpp, the restore in
// terminal_record.cpp, the signals in signals.cpp and the redirected output
// in pending_output.cpp.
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
#include <sys/ioctl.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "console/host/tty_host_state.h"
#include "console/host/write_all.h"

namespace kestrova::console::host {
namespace {

TerminalSize QuerySize(int fd) noexcept {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return TerminalSize{0, 0};  // the renderer assumes 80x25
  return TerminalSize{size.ws_row, size.ws_col};
}

// The controlling terminal, when it is the tty that `input` reads: the
// display of a run whose standard output goes elsewhere. -1 otherwise.
int OpenDisplayFor(int input) noexcept {
  if (!IsControllingTerminal(input)) return -1;
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

void OpenClosedStandardDescriptors() noexcept {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is `fd`: 0, 1 and 2 are tried in turn.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

TtyHost::State::State(TtyHostOptions chosen)
    : options(std::move(chosen)),
      inputIsTerminal(::isatty(options.input) == 1),
      outputIsTerminal(::isatty(options.output) == 1),
      traits(DetectTraits(options.environment ? options.environment
                                              : [](const char* name) -> const char* { return std::getenv(name); })),
      renderer(traits) {
  // Before anything is changed: a terminal that takes no control sequences
  // can neither show the screen nor edit an answer.
  if (traits.noControlSequences && options.showScreen && (inputIsTerminal || outputIsTerminal)) {
    throw HostFault{HostFault::Kind::kNoControlSequences};
  }
  if (options.showScreen && outputIsTerminal) {
    displayFd = options.output;
  } else if (options.showScreen && inputIsTerminal) {
    displayFd = OpenDisplayFor(options.input);
    ownsDisplayFd = displayFd >= 0;
  }
  standardError.emplace(options.error, displayFd, &record);
  if (displayFd >= 0) renderer.Resize(QuerySize(displayFd));
  typed.emplace(traits.utf8, EscWaitFor(options.environment ? options.environment("ESCDELAY")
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
  standardError->WriteHeld();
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
  if (endingBy) {
    // A terminal that takes nothing is waited for within the ending's bound;
    // past it the rest of the ending goes on without these bytes.
    std::atomic<std::size_t> done{0};
    if (WriteWhole(record.display, bytes, done, MillisToEnd()) != 0) lost = true;
    return;
  }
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

// An ending the program chose: the last changes first, so the cursor goes
// below what is really shown, then the restore, within one bound.
void TtyHost::State::Restore(const Screen& screen) {
  FlushStdout();
  endingBy = Clock::now() + std::chrono::milliseconds(kChosenEndingPatienceMillis);
  Present(screen);
  Release(record, MillisToEnd());
  standardError->WriteHeld();
}

int TtyHost::State::MillisToEnd() const noexcept {
  return endingBy ? WaitMillis(*endingBy - Clock::now()) : kChosenEndingPatienceMillis;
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
  AppendByteKeys({state.readBuffer.data(), state.readBuffer.size()}, keys);
  return status;
}

InputStatus TtyHost::ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (state.inputIsTerminal) return Host::ReadBytes(bytes, timeout);
  if (timeout.count() != 0) state.FlushStdout();
  return state.ReadRedirected(bytes, timeout);
}

bool TtyHost::showsScreen() const { return state_->displayFd >= 0; }

void TtyHost::WriteStderr(std::string_view line) { state_->standardError->Write(line); }

void TtyHost::DiscardTypeahead() {
  State& state = *state_;
  if (state.inputIsTerminal) DiscardTypedInput(state.options.input);
  state.typed->Reset();
}

void TtyHost::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  timespec left{static_cast<time_t>(seconds.count()),
                static_cast<long>(std::chrono::nanoseconds(duration - seconds).count())};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void TtyHost::Restore(const Screen& screen) { state_->Restore(screen); }

}  // namespace kestrova::console::host
