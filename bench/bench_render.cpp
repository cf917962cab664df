// Bytes the renderer sends for the updates a session is made of, against the
// goals set for them. Prints one line per case; exits 1 when a goal is missed.
// The worksheet's own screens are measured from a real session: the program
// runs on a host that renders each update and records its bytes; beside them,
// when the bench is built with ncurses, the bytes ncurses sends to draw the
// same screens in the same colours.
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/host.h"
#include "console/host/cp437.h"
#include "console/host/pc_palette.h"
#include "console/host/render.h"
#include "worksheet/modules.h"

#ifdef KESTROVA_BENCH_NCURSES
#include <clocale>
#include <cstdlib>
#include <curses.h>
#include <sys/stat.h>
#endif

namespace {

using kestrova::console::CursorShape;
using kestrova::console::Screen;
using kestrova::console::host::ColourKind;
using kestrova::console::host::Cp437Glyph;
using kestrova::console::host::kPcPalette256;
using kestrova::console::host::Renderer;
using kestrova::console::host::TerminalTraits;

// The bytes of the update that `change` makes after `setup` has been shown.
std::size_t UpdateBytes(const std::function<void(Screen&)>& setup, const std::function<void(Screen&)>& change,
                        TerminalTraits traits = {}) {
  // Both updates go through one Renderer, so the second is drawn against what the first left on
  // the terminal. Clearing `bytes` between them keeps the output of the setup out of the size
  // returned.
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

// The text depends only on its arguments, so runs can be compared. Each row starts seven letters
// after the one before, row 2 at 'o' and row 3 at 'v', and as 7 and 26 share no factor, 26 rows
// pass before one repeats. With box drawing, every third column holds 0xC4; the blanks fall on
// columns 8, 17, 26 and so on, which are never multiples of three, so the two do not collide.
std::string TextRow(int row, bool boxDrawing) {
  std::string text;
  for (int column = 0; column < 73; ++column) {
    const int code = boxDrawing && (column % 3 == 0) ? 0xC4 : 'a' + (row * 7 + column) % 26;
    text += static_cast<char>(column % 9 == 8 ? ' ' : code);
  }
  return text;
}

// Serves as the divisor for the text cases: what the characters alone cost, without cursor moves
// or colours. The cast turns a char that may be negative back into its code, such as 0xC4.
std::size_t Utf8Size(const std::string& text) {
  std::size_t size = 0;
  for (char c : text) size += Cp437Glyph(static_cast<std::uint8_t>(c), true).length;
  return size;
}

// A value equal to the goal counts as met. The line is printed either way, and the result is
// returned for the caller to combine with the others.
bool Report(const char* what, double value, double goal, const char* unit) {
  const bool met = value <= goal;
  std::printf("%-66s %7.3f %-6s goal <= %g  %s\n", what, value, unit, goal, met ? "ok" : "MISSED");
  return met;
}

// For figures without a goal: nothing is returned, so they cannot change the exit code.
void Inform(const char* what, std::size_t bytes) { std::printf("%-66s %7zu bytes\n", what, bytes); }

// The colour is set before the clear, so that the clear runs under it. Without `brown` the screen
// keeps the colours it was constructed with.
void Colours(Screen& screen, bool brown) {
  if (brown) screen.SetColor(14, 6, 6);
  screen.ClearScreen();
}

// The clear belongs to the setup and is not counted; only the 22 rows of text are. In ASCII they
// come to 22 x 73 = 1606 bytes, so the goal of 1.15 lets at most 1846 bytes through, about 10 more
// per row for moving the cursor.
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
  // `textSize` is filled in by the change callback, so it may be read only after UpdateBytes has
  // returned.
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
        // The character is put far from the cursor, which then returns to 4,30, where the setup
        // left it. The two screens thus differ in one cell and not in cursor position.
        screen.Locate(15, 61);
        screen.PutChar(ch);
        screen.Locate(4, 30);
        if (cursorVisible) screen.ShowCursor(CursorShape::kNormal);
      });
  return bytes;
}

// Measures with the cursor hidden. An absolute move, ESC [15;61H, takes 8 bytes, so the goal of 12
// leaves 4 for the character and anything else.
bool OneCharacterAway(std::uint8_t ch) {
  const std::string what = std::string("one character at 15,61 away from the cursor, ") + (ch < 128 ? "ASCII" : "box drawing");
  return Report(what.c_str(), static_cast<double>(OneCharacterAway(false, ch)), 12, "bytes");
}

// A goal of one byte leaves room for the character alone: any cursor move or colour sequence would
// miss it. The prompt is 16 characters from column 7, so the '7' lands at column 23, just where
// the cursor already stands.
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

// Places each row with Locate instead of NewLine, so that filling the screen does not scroll it.
// Row 25 gets no text.
void FullRows(Screen& screen, bool brown) {
  Colours(screen, brown);
  for (int row = 1; row <= 24; ++row) {
    screen.Locate(row, 1);
    screen.WriteText(TextRow(row, false));
  }
}

// Compares two ways to reach a full screen. The new row has 73 characters and the 24 rows of a
// repaint have 1752, so the text alone is about 4% of it; the goal of 10% leaves the rest for the
// scroll itself.
bool ScrollWithNewRow(bool brown) {
  const auto setup = [brown](Screen& screen) { FullRows(screen, brown); };
  // With an empty setup the first update shows an untouched screen, and the second is the full
  // paint.
  const std::size_t repaint = UpdateBytes([](Screen&) {}, setup);
  const std::size_t bytes = UpdateBytes(setup, [](Screen& screen) {
    // The line feed is made from row 24, so the rows move up and the new text goes in below them.
    // TextRow(25) differs from rows 1 to 24, so no row already shown can pass for it.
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

// --- The worksheet's screens, from a real session ---------------------------------

using kestrova::console::Cell;
using kestrova::console::Key;

// A host that draws every update with the renderer and keeps it, and types
// the next scripted answer whenever the program waits.
class RecordingHost final : public kestrova::console::Host {
 public:
  struct Update {
    Screen screen;
    std::size_t bytes;
  };

  RecordingHost(TerminalTraits traits, std::vector<std::string> script)
      : renderer_(traits), script_(script.begin(), script.end()) {}

  // Console asks both in its constructor. If stdout were not a terminal, its text would go to
  // WriteStdout, which drops it here, and not to the screen that Present receives.
  bool stdinIsTerminal() const override { return true; }
  bool stdoutIsTerminal() const override { return true; }
  void Present(const Screen& screen) override {
    std::string bytes;
    renderer_.Update(screen, bytes);
    // The screen is copied, since the console goes on changing its own. Updates that send nothing
    // are left out, so the entry before any other is the last one that drew something.
    if (!bytes.empty()) updates.push_back({screen, bytes.size()});
  }
  void WriteStdout(std::string_view) override {}
  void Bell() override {}
  kestrova::console::InputStatus ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) override {
    // A zero timeout is only a poll. Giving it no keys keeps the script for real waits, so that
    // answers are not typed ahead of their prompts.
    if (timeout.count() == 0) return kestrova::console::InputStatus::kOk;
    // Once the script has run out, a further wait reports a lost terminal instead of returning
    // without keys, which could keep the caller waiting for ever.
    if (script_.empty()) return kestrova::console::InputStatus::kTerminalLost;
    for (char c : script_.front()) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
    script_.pop_front();
    return kestrova::console::InputStatus::kOk;
  }
  void DiscardTypeahead() override {}
  void Sleep(std::chrono::milliseconds) override {}
  void Restore(const Screen&) override {}

  std::vector<Update> updates;

 private:
  Renderer renderer_;
  std::deque<std::string> script_;
};

bool Holds(const Screen& screen, int row, std::string_view text) {
  return screen.RowText(row).find(text) != std::string::npos;
}

// The session of the worked example in colour: the updates that show the
// panel with the first prompt and the another-run question, each with the
// screen shown before it.
struct Session {
  std::vector<RecordingHost::Update> updates;
  // The search in RunSession starts at 1, so a match always has a screen before it, and 0 means
  // that none has been found yet.
  std::size_t panel = 0;    // index of the update
  std::size_t another = 0;
};

// Answers are matched to prompts by order alone, one entry per wait. If the worksheet gains, loses
// or moves a prompt, every later answer shifts, so the script must change with it.
Session RunSession(TerminalTraits traits) {
  std::vector<std::string> script = {"c\r"};
  for (const char* answer : {"2000", "1.25", "5", "0", "0", "0", "0", "100", "0", "0", "0", "0", "1000", "500",
                             "1200", "600", "100", "50", "1500", "500", "999", "2", "25", "1.5", ".5", "10000"}) {
    script.push_back(std::string(answer) + "\r");
  }
  // Sent without a carriage return, unlike the other entries.
  script.push_back("x");
  script.push_back("n\r");
  // The console keeps a reference to the host, so the host is declared first and destroyed last.
  RecordingHost host(traits, script);
  kestrova::console::Console console(host);
  (void)console.Run(kestrova::worksheet::KESTROVA);
  // Copied out because the host ends with this function.
  Session session{host.updates, 0, 0};
  for (std::size_t i = 1; i < session.updates.size(); ++i) {
    const Screen& screen = session.updates[i].screen;
    // Only the first match is kept; later updates that still show the same text do not move the
    // index.
    if (session.panel == 0 && Holds(screen, 4, "Enter miles per week:")) session.panel = i;
    if (session.another == 0 && Holds(screen, 12, "Perform another")) session.another = i;
  }
  return session;
}

#ifdef KESTROVA_BENCH_NCURSES
// ncurses drawing `to` after `from`: the bytes of the second refresh. Blanks
// are left to the background (bkgd + erase), so that ncurses is free to
// clear in colour where terminfo says the terminal can.
std::size_t NcursesBytes(const char* term, const Screen& from, const Screen& to) {
  // Set before newterm, so that ncurses writes the wide characters as UTF-8.
  std::setlocale(LC_ALL, "C.UTF-8");
  // Output goes to a file, which has no window size to ask for, so the size is given here, before
  // newterm looks for it.
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* curses = newterm(term, out, in);
  if (curses == nullptr) return 0;
  start_color();
  use_default_colors();
  // Pair numbers by attribute: the renderer's colours in ANSI order.
  constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  auto pairFor = [&](std::uint8_t attr) -> short {
    // Attribute 7, blinking or not, maps to pair 0, which use_default_colors ties to the
    // terminal's own colours.
    if ((attr & 0x7F) == 7) return 0;
    // Pair 0 is taken, so attributes 0 to 127 become pairs 1 to 128. Yellow on brown, 0x6E, is
    // pair 111.
    const short pair = static_cast<short>(1 + (attr & 0x7F));
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 7;
    if (COLORS >= 256) {  // the same colours as the renderer's: the PC's, nearest of 256
      init_pair(pair, kPcPalette256[static_cast<std::size_t>(fg)], kPcPalette256[static_cast<std::size_t>(bg)]);
      return pair;
    }
    // The upper eight colours keep their offset while the lower three bits are reordered:
    // foreground 14 becomes 8 + kAnsi[6] = 11, and background 6 becomes 3.
    const short foreground = static_cast<short>(fg < 8 ? kAnsi[fg] : 8 + kAnsi[fg - 8]);
    init_pair(pair, COLORS >= 16 ? foreground : static_cast<short>(foreground % 8), kAnsi[bg]);
    return pair;
  };
  auto draw = [&](const Screen& screen) {
    // The bottom right cell stands for the background of the whole screen.
    const Cell corner = screen.At(kestrova::console::kRows, kestrova::console::kColumns);
    // Must come before erase, which fills the window with the current background.
    bkgdset(static_cast<chtype>(' ') | COLOR_PAIR(pairFor(corner.attr)));
    erase();
    for (int row = 1; row <= kestrova::console::kRows; ++row) {
      for (int column = 1; column <= kestrova::console::kColumns; ++column) {
        const Cell cell = screen.At(row, column);
        // Only blanks in the background's own attribute can be left to erase; a blank in another
        // colour has to be written.
        if (cell.ch == ' ' && cell.attr == corner.attr) continue;
        const wchar_t glyph[2] = {static_cast<wchar_t>(kestrova::console::host::kCp437ToUnicode[cell.ch]), 0};
        cchar_t shown;
        setcchar(&shown, glyph, (cell.attr & 0x80) != 0 ? A_BLINK : A_NORMAL, pairFor(cell.attr), nullptr);
        mvadd_wch(row - 1, column - 1, &shown);
      }
    }
    curs_set(screen.cursorVisible() ? 1 : 0);
    // curses counts from 0 and rejects positions outside the window, so a column past the last is
    // held at the last.
    move(screen.row() - 1, std::min(screen.column(), kestrova::console::kColumns) - 1);
    refresh();
  };
  auto written = [out] {
    // Flushed first, so that the file size includes what stdio still holds.
    std::fflush(out);
    struct stat info {};
    fstat(fileno(out), &info);
    return static_cast<std::size_t>(info.st_size);
  };
  draw(from);
  // Everything up to here, the terminal's start-up sequences and the first screen, is subtracted.
  // The second reading comes before endwin, so its closing sequences are not counted either.
  const std::size_t before = written();
  draw(to);
  const std::size_t bytes = written() - before;
  // The files are closed last because the curses screen uses them until it is deleted.
  endwin();
  delscreen(curses);
  std::fclose(in);
  std::fclose(out);
  return bytes;
}
#endif

// Runs the same scripted session under four sets of traits, so the differences between the figures
// come from the renderer alone. Goals apply to the session that erases in 256 colours; the others
// are printed for comparison.
bool WorksheetScreens() {
  // As TERM=xterm-256color has it.
  constexpr TerminalTraits kErasing{.utf8 = true, .colours = ColourKind::kNearest256, .colourErase = true};
  const Session erasing = RunSession(kErasing);
  const Session writing = RunSession(TerminalTraits{});
  const Session direct = RunSession({.utf8 = true, .colours = ColourKind::kDirect, .colourErase = true});
  const Session sixteen = RunSession({.utf8 = true, .colours = ColourKind::kSixteen, .colourErase = true});
  const std::size_t panel = erasing.updates[erasing.panel].bytes;
  const std::size_t another = erasing.updates[erasing.another].bytes;
  std::printf("\nThe worksheet in colour, from a real session (bytes of one update):\n");
  Inform("colour panel + first prompt, erasing in colour, 256 colours", panel);
  Inform("colour panel + first prompt, blanks written (unknown terminal)", writing.updates[writing.panel].bytes);
  Inform("  the same, erasing in colour, in direct colour", direct.updates[direct.panel].bytes);
  Inform("  the same, erasing in colour, in the terminal's sixteen", sixteen.updates[sixteen.panel].bytes);
  Inform("\"Perform another\" screen, terminal erasing in colour", another);
  Inform("\"Perform another\" screen, blanks written (unknown terminal)", writing.updates[writing.another].bytes);
  bool met = Report("\"Perform another\" screen in colour", static_cast<double>(another), 149, "bytes");
#ifdef KESTROVA_BENCH_NCURSES
  for (const char* term : {"xterm-256color", "xterm", "tmux-256color"}) {
    // ncurses gets the same pair of screens, before and after, that the renderer's own figure was
    // measured on.
    const std::size_t reference = NcursesBytes(term, erasing.updates[erasing.panel - 1].screen,
                                               erasing.updates[erasing.panel].screen);
    const std::size_t anotherReference = NcursesBytes(term, erasing.updates[erasing.another - 1].screen,
                                                      erasing.updates[erasing.another].screen);
    Inform((std::string("  ncurses, TERM=") + term + ": colour panel + first prompt").c_str(), reference);
    Inform((std::string("  ncurses, TERM=") + term + ": \"Perform another\" screen").c_str(), anotherReference);
    if (std::string_view(term) == "xterm-256color") {
      met = Report("colour panel + first prompt against ncurses (x ncurses)",
                   static_cast<double>(panel) / static_cast<double>(reference), 1.0, "") &&
            met;
    }
  }
#else
  // Uses the low end of the measured range, the stricter choice.
  met = Report("colour panel + first prompt (ncurses measured 2049-2086)", static_cast<double>(panel), 2049, "bytes") &&
        met;
#endif
  return met;
}

}  // namespace

int main() {
  bool met = true;
  // Each case stands to the left of `&& met`, here and below, so that it still runs and prints
  // after an earlier miss.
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
  met = WorksheetScreens() && met;
  return met ? 0 : 1;
}
