// Bytes the renderer sends for the updates a session is made of, against the
// goals set for them. Prints one line per case; exits 1 when a goal is missed.
#include <cstdio>
#include <functional>
#include <string>

#include "console/host/cp437.h"
#include "console/host/render.h"

namespace {

using kestrova::console::CursorShape;
using kestrova::console::Screen;
using kestrova::console::host::Cp437Glyph;
using kestrova::console::host::Renderer;
using kestrova::console::host::TerminalTraits;

// The bytes of the update that `change` makes after `setup` has been shown.
std::size_t UpdateBytes(const std::function<void(Screen&)>& setup, const std::function<void(Screen&)>& change,
                        TerminalTraits traits = {}) {
  Screen screen;
  Renderer renderer(traits);
  std::string bytes;
  setup(screen);
  renderer.Update(screen, bytes);
  bytes.clear();
  change(screen);
  renderer.Update(screen, bytes);
  return bytes.size();
}

std::string TextRow(int row, bool boxDrawing) {
  std::string text;
  for (int column = 0; column < 73; ++column) {
    const int code = boxDrawing && (column % 3 == 0) ? 0xC4 : 'a' + (row * 7 + column) % 26;
    text += static_cast<char>(column % 9 == 8 ? ' ' : code);
  }
  return text;
}

std::size_t Utf8Size(const std::string& text) {
  std::size_t size = 0;
  for (char c : text) size += Cp437Glyph(static_cast<std::uint8_t>(c), true).length;
  return size;
}

bool Report(const char* what, double value, double goal, const char* unit) {
  const bool met = value <= goal;
  std::printf("%-66s %7.3f %-6s goal <= %g  %s\n", what, value, unit, goal, met ? "ok" : "MISSED");
  return met;
}

void Inform(const char* what, std::size_t bytes) { std::printf("%-66s %7zu bytes\n", what, bytes); }

void Colours(Screen& screen, bool brown) {
  if (brown) screen.SetColor(14, 6, 6);
  screen.ClearScreen();
}

bool TextOnClearedScreen(bool brown, bool boxDrawing) {
  std::size_t textSize = 0;
  const std::size_t bytes = UpdateBytes([brown](Screen& screen) { Colours(screen, brown); },
                                        [&](Screen& screen) {
                                          for (int row = 2; row <= 23; ++row) {
                                            const std::string text = TextRow(row, boxDrawing);
                                            textSize += Utf8Size(text);
                                            screen.Locate(row, 4);
                                            screen.WriteText(text);
                                          }
                                        });
  const std::string what = std::string("22 rows of 73 characters, ") + (brown ? "yellow on brown" : "default colours") +
                           (boxDrawing ? ", box drawing" : ", ASCII") + " (x text)";
  return Report(what.c_str(), static_cast<double>(bytes) / static_cast<double>(textSize), 1.15, "");
}

std::size_t OneCharacterAway(bool cursorVisible, std::uint8_t ch) {
  const std::size_t bytes = UpdateBytes(
      [cursorVisible](Screen& screen) {
        Colours(screen, true);
        screen.Locate(4, 30);
        if (cursorVisible) screen.ShowCursor(CursorShape::kNormal);
      },
      [cursorVisible, ch](Screen& screen) {
        screen.Locate(15, 61);
        screen.PutChar(ch);
        screen.Locate(4, 30);
        if (cursorVisible) screen.ShowCursor(CursorShape::kNormal);
      });
  return bytes;
}

bool OneCharacterAway(std::uint8_t ch) {
  const std::string what = std::string("one character at 15,61 away from the cursor, ") + (ch < 128 ? "ASCII" : "box drawing");
  return Report(what.c_str(), static_cast<double>(OneCharacterAway(false, ch)), 12, "bytes");
}

bool TypedAtCursor(bool brown) {
  const std::size_t bytes = UpdateBytes(
      [brown](Screen& screen) {
        Colours(screen, brown);
        screen.Locate(4, 7);
        screen.WriteText("Miles per week? ");
        screen.ShowCursor(CursorShape::kNormal);
      },
      [](Screen& screen) { screen.PutChar('7'); });
  const std::string what = std::string("a character typed at the cursor, ") + (brown ? "yellow on brown" : "default colours");
  return Report(what.c_str(), static_cast<double>(bytes), 1, "bytes");
}

void FullRows(Screen& screen, bool brown) {
  Colours(screen, brown);
  for (int row = 1; row <= 24; ++row) {
    screen.Locate(row, 1);
    screen.WriteText(TextRow(row, false));
  }
}

bool ScrollWithNewRow(bool brown) {
  const auto setup = [brown](Screen& screen) { FullRows(screen, brown); };
  const std::size_t repaint = UpdateBytes([](Screen&) {}, setup);
  const std::size_t bytes = UpdateBytes(setup, [](Screen& screen) {
    screen.Locate(24, 1);
    screen.NewLine();
    screen.WriteText(TextRow(25, false));
  });
  const std::string what = std::string("scroll of rows 1-24 and a new row, ") + (brown ? "yellow on brown" : "default colours");
  Inform((what + ": bytes").c_str(), bytes);
  Inform("  a repaint of that screen: bytes", repaint);
  return Report("  the scroll as a share of the repaint", static_cast<double>(bytes) / static_cast<double>(repaint), 0.1,
                "");
}

}  // namespace

int main() {
  bool met = true;
  for (const bool brown : {false, true}) {
    for (const bool box : {false, true}) met = TextOnClearedScreen(brown, box) && met;
  }
  met = OneCharacterAway('x') && met;
  met = OneCharacterAway(0xC4) && met;
  // While line entry shows the cursor, it must also go back to it.
  Inform("the same, ASCII, with the cursor shown at 4,30 (no goal)", OneCharacterAway(true, 'x'));
  met = TypedAtCursor(false) && met;
  met = TypedAtCursor(true) && met;
  met = ScrollWithNewRow(false) && met;
  met = ScrollWithNewRow(true) && met;
  return met ? 0 : 1;
}
