#include "console/console.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/numbers/number_text.h"

namespace kestrova::console {

Console::Console(Host& host)
    : host_(host),
      stdoutSink_(host.StdoutSink()),
      keyboard_(host, screen_),
      stdinRedirected_(!host.stdinIsTerminal()),
      stdoutRedirected_(!host.stdoutIsTerminal()),
      screenShown_(host.showsScreen()) {}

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
  if (!stdoutRedirected_) {
    if (screen_.NeedsNewRowFor(length)) NewLine();
    return;
  }
  FitRedirected(length);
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
    WriteStdout("\r\n");
    outputColumn_ = 1;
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
  constexpr std::string_view kLineEnd = "\r\n";
  if (!stdoutRedirected_) {
    for (std::size_t end; (end = block.find(kLineEnd)) != std::string_view::npos; block.remove_prefix(end + 2)) {
      PrintTextOnScreen(block.substr(0, end));
    }
    return;
  }
  if (block.empty()) return;
  FitRedirected(static_cast<int>(block.find(kLineEnd)));
  ++activity_;  // PollKey asks only whether anything happened
  WriteStdout(block);
  outputColumn_ = 1;
}

void Console::Beep() {
  ++activity_;
  if (stdoutRedirected_) {
    WriteStdout("\a");  // a bell takes no column
  } else {
    // Out at once: the host rings once per update, and typed-ahead answers
    // can bring several beeps before the next wait would update it.
    host_.Bell();
    host_.Present(screen_);
  }
}

void Console::PrintNumber(float figure) {
  NumberText text = FormatFigure(figure);
  const std::size_t length = std::min<std::size_t>(text.length, NumberText::kMaxLength);
  if (stdoutRedirected_) {
    // As PrintText of the figure and its blank: the line end joins them,
    // put in place behind the text.
    std::memcpy(text.chars.data() + length, " \r\n", 3);
    FitText(static_cast<int>(length) + 1);
    activity_ += 2;
    WriteStdout({text.chars.data(), length + 3});
    outputColumn_ = 1;
    return;
  }
  text.chars[length] = ' ';
  PrintText({text.chars.data(), length + 1});
}

namespace {

// Whether `text` holds a carriage return or a line feed. This runs for every
// text written to redirected output, and most hold neither: sixteen bytes are
// looked at per step where the processor allows, the last sixteen read again
// in part rather than byte by byte.
bool HasLineEnd(std::string_view text) noexcept {
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16;
  if (text.size() >= kBlock) {
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const auto holds = [&](const char* at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, carriageReturn), _mm_cmpeq_epi8(block, lineFeed))) != 0;
    };
    for (std::size_t at = 0; at + kBlock <= text.size(); at += kBlock) {
      if (holds(text.data() + at)) return true;
    }
    return holds(text.data() + text.size() - kBlock);
  }
#endif
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
}

}  // namespace

void Console::WriteRedirected(std::string_view text) {
  WriteStdout(text);
  if (!HasLineEnd(text)) {
    outputColumn_ += static_cast<int>(text.size());
    return;
  }
  CountColumnsAfterLineEnd(text);
}

void Console::CountColumnsAfterLineEnd(std::string_view text) {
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
