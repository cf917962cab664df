#include "console/console.h"

#include "console/numbers/number_text.h"

namespace kestrova::console {

// The screen and the keyboard are kept whatever is redirected: the cursor
// and the colours are the console's own, and the screen may be shown on a
// terminal that standard input is.
Console::Console(Host& host)
    : host_(host),
      keyboard_(host, screen_),
      stdinRedirected_(!host.stdinIsTerminal()),
      stdoutRedirected_(!host.stdoutIsTerminal()),
      screenShown_(host.showsScreen()),
      transcript_(host),
      reader_(host, screen_) {}

void Console::ClearScreen() {
  ++activity_;
  if (screenShown_) {
    screen_.ClearScreen();
  } else {
    screen_.HomeCursor();
  }
}

void Console::SetColor(int foreground, int background, int border, Where where) {
  ++activity_;
  screen_.SetColor(foreground, background, border, where);
}

void Console::SetTextMode(int mode, Where where) { screen_.SetTextMode(mode, where); }

void Console::FitText(int length) {
  if (stdoutRedirected_) {
    transcript_.Fit(length);
  } else if (screen_.NeedsNewRowFor(length)) {
    NewLine();
  }
}

void Console::WriteText(std::string_view text) {
  ++activity_;
  if (stdoutRedirected_) {
    transcript_.Write(text);
  } else {
    screen_.WriteText(text);
  }
}

void Console::NewLine() {
  ++activity_;
  if (stdoutRedirected_) {
    transcript_.NewLine();
  } else {
    screen_.NewLine();
  }
}

void Console::PrintTextOnScreen(std::string_view text) {
  FitText(static_cast<int>(text.size()));
  WriteText(text);
  NewLine();
}

void Console::PrintLines(std::string_view block) {
  ++activity_;
  if (stdoutRedirected_) {
    transcript_.PrintLines(block);
    return;
  }
  constexpr std::string_view kLineEnd = "\r\n";
  for (std::size_t end; (end = block.find(kLineEnd)) != std::string_view::npos; block.remove_prefix(end + 2)) {
    PrintTextOnScreen(block.substr(0, end));
  }
}

void Console::Beep() {
  ++activity_;
  if (stdoutRedirected_) {
    transcript_.Bell();
  } else {
    // Out at once: the host rings once per update, and typed-ahead answers
    // can bring several beeps before the next wait would update it.
    host_.Bell();
    host_.Present(screen_);
  }
}

// A figure is printed as its text and one blank.
void Console::PrintNumber(float figure) {
  NumberText text = FormatFigure(figure);
  const std::size_t length = std::min<std::size_t>(text.length, NumberText::kMaxLength);
  text.chars[length] = ' ';
  PrintText({text.chars.data(), length + 1});
}

void Console::WriteTerminalText(std::string_view text) {
  ++activity_;
  if (stdoutRedirected_) {
    transcript_.Write(text);
  } else {
    screen_.Teletype(text);
  }
}

}  // namespace kestrova::console
