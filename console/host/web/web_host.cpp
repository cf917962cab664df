// The web host. The widget is an xterm: it takes UTF-8 and sixteen colours,
// erases in the current background and sets cursor shapes by DECSCUSR, and
// it always has 80 columns by 25 rows. The renderer sends it what it sends a
// terminal (see the list at the top of tty_host.cpp) and the bell as BEL,
// which the widget turns into its bell event.
#include "console/host/web/web_host.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "console/host/key_decoder.h"
#include "console/host/render.h"
#include "console/host/web/page.h"

namespace kestrova::console::host {
namespace {

using Clock = std::chrono::steady_clock;

// The widget's sixteen colours are the PC's own (the page's theme), so the
// terminal's sixteen serve exactly.
constexpr TerminalTraits kWidgetTraits{.utf8 = true,
                                       .colours = ColourKind::kSixteen,
                                       .colourErase = true,
                                       .cursor = CursorCodes::kDecscusr,
                                       .noControlSequences = false};

// Milliseconds to wait, rounded up so that a wait never ends early.
std::chrono::milliseconds MillisUntil(Clock::time_point when, Clock::time_point now) {
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(when - now), std::chrono::milliseconds(0));
}

}  // namespace

struct WebHost::State {
  explicit State(WebHostOptions chosen) : options(chosen) {}

  void FlushTranscript() {
    if (!transcript.empty()) page::WriteTranscript(transcript);
    transcript.clear();
  }
  InputStatus ReadWidget(std::deque<Key>& keys, std::chrono::milliseconds timeout);
  InputStatus ReadAnswers(std::vector<char>& bytes);

  WebHostOptions options;
  Renderer renderer{kWidgetTraits};
  KeyDecoder decoder{kWidgetTraits.utf8};
  std::string transcript;  // redirected output not yet handed to the page
  bool bell = false;
  bool answersTaken = false;
  bool restored = false;
  Clock::time_point lastByte{};
};

// The widget's keys, in the way of the terminal host: bytes into the
// decoder, and a sequence left unfinished settled once input has been quiet
// for the Esc wait.
InputStatus WebHost::State::ReadWidget(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  const std::size_t before = keys.size();
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    std::array<char, 512> bytes{};
    if (const std::size_t count = page::TakeInput(bytes.data(), bytes.size()); count > 0) {
      lastByte = Clock::now();
      decoder.Feed({bytes.data(), count}, keys);
      continue;
    }
    const auto now = Clock::now();
    const auto quiet = now - lastByte;
    if (const auto limit = decoder.quietLimit(); limit && quiet >= *limit) decoder.Quiet(quiet, keys);
    if (keys.size() > before || timeout.count() == 0) return InputStatus::kOk;
    if (timeout.count() > 0 && now >= deadline) return InputStatus::kOk;

    std::optional<Clock::time_point> until;
    if (timeout.count() > 0) until = deadline;
    if (const auto limit = decoder.quietLimit()) until = std::min(until.value_or(Clock::time_point::max()), lastByte + *limit);
    page::WaitForInput(until ? MillisUntil(*until, now) : std::chrono::milliseconds(-1));
  }
}

// The whole file at the first read, then its end.
InputStatus WebHost::State::ReadAnswers(std::vector<char>& bytes) {
  if (answersTaken) return InputStatus::kEndOfInput;
  answersTaken = true;
  bytes.insert(bytes.end(), options.answers.begin(), options.answers.end());
  return InputStatus::kOk;
}

WebHost::WebHost(WebHostOptions options) : state_(std::make_unique<State>(options)) {}
WebHost::~WebHost() { state_->FlushTranscript(); }

bool WebHost::stdinIsTerminal() const { return !state_->options.answersFromFile; }
bool WebHost::stdoutIsTerminal() const { return !state_->options.answersFromFile; }
bool WebHost::showsScreen() const { return !state_->options.answersFromFile; }

// A run from an answer file keeps the screen in memory, as a redirected run
// without a terminal does.
void WebHost::Present(const Screen& screen) {
  State& state = *state_;
  if (state.options.answersFromFile) return;
  std::string bytes;
  if (state.bell) bytes += '\a';
  state.bell = false;
  state.renderer.Update(screen, bytes);
  if (!bytes.empty()) page::WriteDisplay(bytes);
}

void WebHost::WriteStdout(std::string_view bytes) {
  State& state = *state_;
  if (state.options.answersFromFile) {
    state.transcript += bytes;
    return;
  }
  page::WriteDisplay(bytes);
  state.renderer.ForgetCursor();  // these bytes move the widget's cursor
}

void WebHost::Bell() { state_->bell = true; }

InputStatus WebHost::ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (!state.options.answersFromFile) return state.ReadWidget(keys, timeout);
  // One key per byte of the answers.
  std::vector<char> bytes;
  const InputStatus status = state.ReadAnswers(bytes);
  for (const char byte : bytes) keys.push_back(Key::Char(static_cast<std::uint8_t>(byte)));
  return status;
}

InputStatus WebHost::ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (!state.options.answersFromFile) return Host::ReadBytes(bytes, timeout);
  return state.ReadAnswers(bytes);
}

void WebHost::DiscardTypeahead() {
  State& state = *state_;
  if (state.options.answersFromFile) return;
  page::DiscardInput();
  state.decoder = KeyDecoder(kWidgetTraits.utf8);
}

void WebHost::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() > 0) page::Sleep(duration);
}

// The widget is handed back as a terminal is: default colours and cursor,
// the cursor below what was drawn. It keeps showing the last screen.
void WebHost::Restore(const Screen& screen) {
  State& state = *state_;
  state.FlushTranscript();
  if (state.options.answersFromFile || state.restored) return;
  state.restored = true;
  Present(screen);
  const std::string restore = state.renderer.RestoreSequence();
  if (!restore.empty()) page::WriteDisplay(restore);
}

}  // namespace kestrova::console::host
