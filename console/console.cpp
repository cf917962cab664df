#include "console/console.h"

#include <algorithm>

#include "console/number_text.h"

namespace kestrova::console {

Console::Console(Host& host)
    : host_(host),
      keyboard_(host, screen_),
      stdinRedirected_(!host.stdinIsTerminal()),
      stdoutRedirected_(!host.stdoutIsTerminal()) {}

void Console::ClearScreen() {
  ++activity_;
  screen_.ClearScreen();
}

void Console::Locate(int row, int column, Where where) {
  ++activity_;
  screen_.Locate(row, column, where);
}

void Console::SetColor(int foreground, int background, int border, Where where) {
  ++activity_;
  screen_.SetColor(foreground, background, border, where);
}

void Console::SetTextMode(int mode, Where where) { screen_.SetTextMode(mode, where); }

void Console::FitText(int length) {
  if (!stdoutRedirected_) {
    if (screen_.NeedsNewRowFor(length)) NewLine();
    return;
  }
  const int room = kColumns - (outputColumn_ - 1);
  if (length > room && outputColumn_ != 1) NewLine();
}

void Console::WriteText(std::string_view text) {
  ++activity_;
  if (stdoutRedirected_) {
    WriteRedirected(text);
  } else {
    screen_.WriteText(text);
  }
}

void Console::NewLine() {
  ++activity_;
  if (stdoutRedirected_) {
    host_.WriteStdout("\r\n");
    outputColumn_ = 1;
  } else {
    screen_.NewLine();
  }
}

void Console::PrintText(std::string_view text) {
  FitText(static_cast<int>(text.size()));
  WriteText(text);
  NewLine();
}

void Console::Beep() {
  ++activity_;
  if (stdoutRedirected_) {
    host_.WriteStdout("\a");  // a bell takes no column
  } else {
    // Out at once: the host rings once per update, and typed-ahead answers
    // can bring several beeps before the next wait would update it.
    host_.Bell();
    host_.Present(screen_);
  }
}

void Console::PrintNumber(float figure) {
  const NumberText text = FormatFigure(figure);
  std::array<char, NumberText::kMaxLength + 1> item{};
  const std::size_t length = text.view().copy(item.data(), NumberText::kMaxLength);
  item[length] = ' ';
  PrintText({item.data(), length + 1});
}

namespace {

// Whether `text` holds a carriage return or a line feed; written so that the
// compiler checks many bytes per step.
bool HasLineEnd(std::string_view text) noexcept {
  std::uint8_t found = 0;
  for (const char c : text) found |= static_cast<std::uint8_t>((c == '\r') | (c == '\n'));
  return found != 0;
}

}  // namespace

void Console::WriteRedirected(std::string_view text) {
  host_.WriteStdout(text);
  if (!HasLineEnd(text)) {
    outputColumn_ += static_cast<int>(text.size());
    return;
  }
  // Only what follows the last carriage return counts; line feeds take no column.
  const std::size_t lineEnd = text.rfind('\r');
  if (lineEnd != std::string_view::npos) {
    outputColumn_ = 1;
    text.remove_prefix(lineEnd + 1);
  }
  outputColumn_ += static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != '\n'; }));
}

void Console::WriteTerminalText(std::string_view text) {
  ++activity_;
  if (stdoutRedirected_) {
    WriteRedirected(text);
  } else {
    screen_.Teletype(text);
  }
}

}  // namespace kestrova::console
