// The web host. The widget is an xterm: it takes UTF-8 and sixteen colours,
// erases in the current background and sets cursor shapes by DECSCUSR, and
// it always has 80 columns by 25 rows. The renderer sends it what it sends a
// terminal (see the list at the top of tty_host.cpp) and the bell as BEL,
// which the widget turns into its bell event.
#include "console/host/web/web_host.h"

#include <array>
#include <string>

#include "console/host/key_reading.h"
#include "console/host/render.h"
#include "console/host/web/page.h"

namespace kestrova::console::host {
namespace {

// The widget's sixteen colours are the PC's own (the page's theme), so the
// terminal's sixteen serve exactly.
constexpr TerminalTraits kWidgetTraits{.utf8 = true,
                                       .colours = ColourKind::kSixteen,
                                       .colourErase = true,
                                       .cursor = CursorCodes::kDecscusr,
                                       .noControlSequences = false};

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
  TypedKeys typed{kWidgetTraits.utf8, KeyDecoder::kEscWait};
  std::string transcript;  // redirected output not yet handed to the page
  bool bell = false;
  bool answersTaken = false;
  bool restored = false;
};

// The widget's keys, by the terminal host's rule (key_reading.h): all the
// bytes the page holds go into the decoder before the keys are handed over,
// and a sequence left unfinished is settled once input has been quiet for
// the Esc wait.
InputStatus WebHost::State::ReadWidget(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  KeyWait wait(timeout, keys.size());
  for (;;) {
    std::array<char, 512> bytes{};
    if (const std::size_t count = page::TakeInput(bytes.data(), bytes.size()); count > 0) {
      typed.Feed({bytes.data(), count}, keys);
      continue;
    }
    const std::optional<int> millis = wait.Next(typed, keys, false);
    if (!millis || *millis == 0) return InputStatus::kOk;  // 0: a look, which the page has had
    page::WaitForInput(std::chrono::milliseconds(*millis));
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
    if (state.transcript.size() >= state.options.transcriptPiece) state.FlushTranscript();
    return;
  }
  page::WriteDisplay(bytes);
  state.renderer.ForgetCursor();  // these bytes move the widget's cursor
}

void WebHost::Bell() { state_->bell = true; }

InputStatus WebHost::ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (!state.options.answersFromFile) return state.ReadWidget(keys, timeout);
  std::vector<char> bytes;
  const InputStatus status = state.ReadAnswers(bytes);
  AppendByteKeys({bytes.data(), bytes.size()}, keys);
  return status;
}

InputStatus WebHost::ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (!state.options.answersFromFile) return Host::ReadBytes(bytes, timeout);
  return state.ReadAnswers(bytes);
}

// The page shows standard error apart from the widget, so nothing is held.
void WebHost::WriteStderr(std::string_view line) { page::WriteError(line); }

void WebHost::DiscardTypeahead() {
  State& state = *state_;
  if (state.options.answersFromFile) return;
  page::DiscardInput();
  state.typed.Reset();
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
