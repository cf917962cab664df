#include "console/host/render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/host/cp437.h"
#include "console/host/terminal_modes.h"
#include "tests/host/vterm_display.h"

namespace kestrova::console::host {
namespace {

using testing::VtermDisplay;

constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's sixteen colours, as the terminal is to show colour number n,
// written out by hand: in direct colour the palette's RGB, in 256 colours
// the index of the nearest cube or grey entry.
constexpr std::array<int, 16> kPcDirect = {
    testing::Rgb(0, 0, 0),       testing::Rgb(0, 0, 170),    testing::Rgb(0, 170, 0),     testing::Rgb(0, 170, 170),
    testing::Rgb(170, 0, 0),     testing::Rgb(170, 0, 170),  testing::Rgb(170, 85, 0),    testing::Rgb(170, 170, 170),
    testing::Rgb(85, 85, 85),    testing::Rgb(85, 85, 255),  testing::Rgb(85, 255, 85),   testing::Rgb(85, 255, 255),
    testing::Rgb(255, 85, 85),   testing::Rgb(255, 85, 255), testing::Rgb(255, 255, 85),  testing::Rgb(255, 255, 255),
};
constexpr std::array<int, 16> kPc256 = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// The colour the terminal shows for colour number `colour` (-1 for the pair
// that is the terminal's own colours).
int ShownColour(int colour, bool background, ColourKind kind) {
  if (colour < 0) return -1;
  const auto index = static_cast<std::size_t>(colour);
  switch (kind) {
    case ColourKind::kDirect:
      return kPcDirect[index];
    case ColourKind::kNearest256:
      return kPc256[index];
    case ColourKind::kEight:
      return kAnsi[index % 8];
    case ColourKind::kSixteen:
      return kAnsi[index % 8] + (colour >= 8 && !background ? 8 : 0);
  }
  return -1;
}

// What a cell of the model must look like on the terminal, whose row `row`
// shows the model's row `row` + `top`.
::testing::AssertionResult CellShows(const VtermDisplay& display, const Screen& screen, int row, int column,
                                     TerminalTraits traits, int top = 0) {
  const Cell cell = screen.At(row + top, column);
  const auto shown = display.At(row, column);
  const bool plain = (cell.attr & 0x7F) == 7;
  const int fg = cell.attr & 0x0F;
  const int bg = ShownColour(plain ? -1 : (cell.attr >> 4) & 7, true, traits.colours);
  auto where = [&] { return "at row " + std::to_string(row) + ", column " + std::to_string(column) + ": "; };
  if (shown.bg != bg) return ::testing::AssertionFailure() << where() << "background " << shown.bg << ", not " << bg;
  if (IsBlankCode(cell.ch)) {
    if (shown.ch != 0 && shown.ch != ' ') return ::testing::AssertionFailure() << where() << "not blank";
    return ::testing::AssertionSuccess();
  }
  const std::uint32_t ch = traits.utf8 ? static_cast<std::uint32_t>(kCp437ToUnicode[cell.ch])
                                       : static_cast<std::uint32_t>(kCp437ToAscii[cell.ch]);
  const int wantFg = ShownColour(plain ? -1 : fg, false, traits.colours);
  const bool wantBold = !plain && traits.colours == ColourKind::kEight && fg >= 8;
  if (shown.ch != ch) return ::testing::AssertionFailure() << where() << "U+" << std::hex << shown.ch << ", not U+" << ch;
  if (shown.width != 1) return ::testing::AssertionFailure() << where() << "width " << shown.width;
  if (shown.fg != wantFg) return ::testing::AssertionFailure() << where() << "foreground " << shown.fg << ", not " << wantFg;
  if (shown.bold != wantBold) return ::testing::AssertionFailure() << where() << "bold " << shown.bold;
  if (shown.blink != ((cell.attr & 0x80) != 0)) return ::testing::AssertionFailure() << where() << "blink " << shown.blink;
  return ::testing::AssertionSuccess();
}

// The first row a window of `visibleRows` shows: the top of the screen,
// unless the console's cursor row is below the window.
int WindowTop(const Screen& screen, int visibleRows) {
  if (screen.row() <= visibleRows) return 0;
  return screen.row() - visibleRows;
}

// The terminal shows the model: every cell of the rows that fit in the
// window, from the model's row `top` + 1 down, and the cursor.
::testing::AssertionResult Shows(const VtermDisplay& display, const Screen& screen, TerminalTraits traits,
                                 int visibleRows, int top = 0) {
  for (int row = 1; row <= visibleRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      auto result = CellShows(display, screen, row, column, traits, top);
      if (!result) return result;
    }
  }
  const int cursorRow = screen.row() - top;
  const bool visible = screen.cursorVisible() && cursorRow <= visibleRows;
  if (display.cursorVisible() != visible) return ::testing::AssertionFailure() << "cursor visibility " << visible;
  if (!visible) return ::testing::AssertionSuccess();
  const int column = std::min(screen.column(), kColumns);
  if (display.cursorRow() != cursorRow || display.cursorColumn() != column) {
    return ::testing::AssertionFailure() << "cursor at " << display.cursorRow() << "," << display.cursorColumn()
                                         << ", not " << cursorRow << "," << column;
  }
  const int shape = screen.cursorShape() == CursorShape::kNormal ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                                                                  : VTERM_PROP_CURSORSHAPE_BLOCK;
  if (display.cursorShape() != shape) return ::testing::AssertionFailure() << "cursor shape " << display.cursorShape();
  return ::testing::AssertionSuccess();
}

int Pick(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

std::string RandomText(std::mt19937& random, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    // Mostly printable ASCII and box drawing; now and then any code at all.
    const int kind = Pick(random, 0, 9);
    int code = Pick(random, 32, 126);
    if (kind == 0) code = Pick(random, 0, 255);
    if (kind == 1) code = Pick(random, 0xB3, 0xDA);
    if (kind == 2) code = ' ';
    text += static_cast<char>(code);
  }
  return text;
}

void RandomOperation(Screen& screen, std::mt19937& random) {
  switch (Pick(random, 0, 13)) {
    case 0:
      screen.ClearScreen();
      break;
    case 1:
      screen.Locate(Pick(random, 1, screen.functionKeyLine() ? kScrollBottom : kRows), Pick(random, 1, kColumns));
      break;
    case 2:
      screen.SetColor(Pick(random, 0, 31), Pick(random, 0, 15), 0);
      break;
    case 3:
      screen.SetColor(7, 0, 0);
      break;
    case 4:
    case 5:
      screen.WriteText(RandomText(random, Pick(random, 0, 90)));
      break;
    case 6:
      screen.NewLine();
      break;
    case 7: {
      std::string text = RandomText(random, Pick(random, 0, 20));
      text += Pick(random, 0, 1) != 0 ? "\r\n" : "\n";
      screen.Teletype(text);
      break;
    }
    case 8:
      screen.SetFunctionKeyLine(!screen.functionKeyLine());
      break;
    case 9:
      screen.ShowCursor(Pick(random, 0, 1) != 0 ? CursorShape::kNormal : CursorShape::kInsert);
      break;
    case 10:
      screen.HideCursor();
      break;
    case 11:
      screen.PutChar(static_cast<std::uint8_t>(Pick(random, 32, 126)));
      break;
    case 12:
      screen.StepBack();
      break;
    default:
      for (int i = Pick(random, 1, 40); i > 0; --i) screen.NewLine();
      break;
  }
}

struct Terminal {
  const char* name;
  TerminalSize size;
  TerminalTraits traits;
  bool fillsWithDefault;  // scrolled-in rows blank in the default colours
};

constexpr TerminalTraits kErasesInColour{.utf8 = true, .colourErase = true};
constexpr TerminalTraits kAscii{.utf8 = false};
constexpr TerminalTraits kLinuxConsole{.colours = ColourKind::kEight};
constexpr TerminalTraits k256Colours{.colours = ColourKind::kNearest256, .colourErase = true};
constexpr TerminalTraits kDirectColour{.colours = ColourKind::kDirect, .colourErase = true};

constexpr Terminal kTerminals[] = {
    {"xterm 80x25", {25, 80}, {}, false},
    {"tmux 80x25", {25, 80}, {}, true},
    {"ASCII 80x25", {25, 80}, kAscii, true},
    {"Linux console 80x25", {25, 80}, kLinuxConsole, false},
    {"24 rows", {24, 80}, {}, true},
    {"23 rows", {23, 80}, {}, false},
    {"100x30", {30, 100}, {}, true},
    {"erasing in colour 80x25", {25, 80}, kErasesInColour, false},
    {"erasing in colour, scrolling in the default colours", {25, 80}, kErasesInColour, true},
    {"erasing in colour, 23 rows", {23, 80}, kErasesInColour, false},
    {"256 colours", {25, 80}, k256Colours, false},
    {"direct colour", {25, 80}, kDirectColour, true},
};

// Random screen operations, updates after a few of them: after each update
// the terminal shows exactly the model.
TEST(Renderer, TerminalShowsTheModelAfterEveryUpdate) {
  for (const Terminal& terminal : kTerminals) {
    SCOPED_TRACE(terminal.name);
    for (unsigned seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      std::mt19937 random(seed);
      Screen screen;
      Renderer renderer(terminal.traits, terminal.size);
      VtermDisplay display(terminal.size.rows, terminal.size.columns, terminal.fillsWithDefault,
                           terminal.traits.colourErase);
      const int visibleRows = std::min(terminal.size.rows, kRows);
      for (int step = 0; step < 120; ++step) {
        for (int i = Pick(random, 1, 8); i > 0; --i) RandomOperation(screen, random);
        std::string bytes;
        renderer.Update(screen, bytes);
        display.Feed(bytes);
        ASSERT_TRUE(Shows(display, screen, terminal.traits, visibleRows, WindowTop(screen, visibleRows)))
            << "step " << step;
        std::string again;
        renderer.Update(screen, again);
        ASSERT_EQ(again, "") << "a second update with nothing changed sends nothing";
      }
    }
  }
}

// Each screen operation that changes cells, made after an update that left
// the terminal showing a screen full of text: the next update shows its
// change, in every row it touched (scrolls move every row).
TEST(Renderer, EachScreenOperationShowsAfterTheNextUpdate) {
  struct Case {
    const char* name;
    void (*change)(Screen&);
    bool functionKeyLineBefore = false;
  };
  const Case kCases[] = {
      {"text within a row", [](Screen& s) { s.Locate(7, 30), s.WriteText("in row 7"); }},
      {"text wrapping to the next row", [](Screen& s) { s.Locate(9, 75), s.WriteText("0123456789"); }},
      {"text past the end scrolling", [](Screen& s) { s.Locate(24, 75), s.WriteText("0123456789"); }},
      {"one character", [](Screen& s) { s.Locate(3, 1), s.PutChar('#'); }},
      {"a character after a step back", [](Screen& s) { s.Locate(12, 1), s.StepBack(), s.PutChar('<'); }},
      {"a new line on row 24 scrolls", [](Screen& s) { s.Locate(24, 1), s.NewLine(); }},
      {"a new colour, then text", [](Screen& s) { s.SetColor(14, 1, 0), s.Locate(5, 5), s.WriteText("yellow"); }},
      {"clear", [](Screen& s) { s.ClearScreen(); }},
      {"clear in a colour", [](Screen& s) { s.SetColor(0, 3, 0), s.ClearScreen(); }},
      {"function-key line on", [](Screen& s) { s.SetFunctionKeyLine(true); }},
      {"function-key line off", [](Screen& s) { s.SetFunctionKeyLine(false); }, true},
      {"terminal text", [](Screen& s) { s.Locate(20, 10), s.Teletype("report"); }},
      {"terminal text on row 25 scrolls everything", [](Screen& s) { s.Locate(25, 1), s.Teletype("end\r\n"); }},
      {"text mode from monochrome", [](Screen& s) { s.SetColourEnabled(false), s.SetTextMode(0); }},
  };
  const Terminal kOn[] = {kTerminals[0], kTerminals[5], kTerminals[7]};
  for (const Terminal& terminal : kOn) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(terminal.name) + ": " + c.name);
      Screen screen;
      for (int row = 1; row <= kRows; ++row) {
        screen.SetColor(row % 16, row % 8, 0);
        screen.Locate(row, 1);
        screen.WriteText(std::string(kColumns, static_cast<char>('A' + row)));
      }
      screen.SetFunctionKeyLine(c.functionKeyLineBefore);
      screen.Locate(24, 1);  // a window of 23 rows shows the rows below the top
      Renderer renderer(terminal.traits, terminal.size);
      VtermDisplay display(terminal.size.rows, terminal.size.columns, terminal.fillsWithDefault,
                           terminal.traits.colourErase);
      const int visibleRows = std::min(terminal.size.rows, kRows);
      std::string bytes;
      renderer.Update(screen, bytes);
      c.change(screen);
      renderer.Update(screen, bytes);
      display.Feed(bytes);
      EXPECT_TRUE(Shows(display, screen, terminal.traits, visibleRows, WindowTop(screen, visibleRows)));
    }
  }
}

// A copy of a screen that goes its own way is told apart from the screen:
// one renderer drawing the two in turn shows each as it is.
TEST(Renderer, ScreensThatWentApartAreToldApart) {
  Screen first;
  first.WriteText("shared");
  Screen second = first;
  first.Locate(2, 1);
  first.WriteText("first");
  second.Locate(2, 1);
  second.WriteText("other");
  Renderer renderer(TerminalTraits{});
  VtermDisplay display(25, 80);
  std::string bytes;
  for (const Screen* screen : {&first, &second, &first}) {
    renderer.Update(*screen, bytes);
    display.Feed(bytes);
    bytes.clear();
    ASSERT_TRUE(Shows(display, *screen, TerminalTraits{}, kRows));
  }
}

// After a resize (to a size too small and back, say) the next update repaints.
TEST(Renderer, RepaintsAfterResize) {
  constexpr TerminalSize kSizes[] = {{25, 80}, {20, 80}, {25, 79}, {24, 80}, {40, 132}, {1, 1}, {25, 80}};
  std::mt19937 random(7);
  Screen screen;
  Renderer renderer(TerminalTraits{}, kSizes[0]);
  VtermDisplay display(kSizes[0].rows, kSizes[0].columns);
  for (int round = 0; round < 3; ++round) {
    for (const TerminalSize size : kSizes) {
      SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
      renderer.Resize(size);
      display.Resize(size.rows, size.columns);
      for (int i = 0; i < 20; ++i) RandomOperation(screen, random);
      std::string bytes;
      renderer.Update(screen, bytes);
      display.Feed(bytes);
      if (renderer.tooSmall()) {
        EXPECT_EQ(display.At(1, 1).ch, U'T');  // the notice
        EXPECT_FALSE(display.cursorVisible());
      } else {
        ASSERT_TRUE(Shows(display, screen, TerminalTraits{}, std::min(size.rows, kRows)));
      }
    }
  }
}

// --- Exact bytes of the common updates ------------------------------------------

class LeanUpdates : public ::testing::Test {
 protected:
  std::string Update() {
    std::string bytes;
    renderer.Update(screen, bytes);
    return bytes;
  }

  Screen screen;
  Renderer renderer{TerminalTraits{}};
};

TEST_F(LeanUpdates, FirstUpdateSetsUpTheTerminal) {
  // Cursor hidden, autowrap off, keypad mode on, bracketed paste on, insert
  // and origin mode off, scroll region 1-24, default colours, cleared.
  EXPECT_EQ(Update(), "\x1b[?25l\x1b[?7l\x1b=\x1b[?2004h\x1b[4l\x1b[?6l\x1b[1;24r\x1b[m\x1b[2J");
}

TEST_F(LeanUpdates, TypedCharacterAtTheCursorCostsTheCharacterAlone) {
  struct Case {
    int foreground, background;
    std::uint8_t typed;
    std::string_view bytes;
  };
  for (const Case& c : {Case{7, 0, '5', "5"}, Case{14, 6, '5', "5"}, Case{15, 1, '.', "."},
                        Case{14, 6, 0xC4, "\u2500"}}) {
    SCOPED_TRACE(c.bytes);
    screen.SetColor(c.foreground, c.background, 0);
    screen.ClearScreen();
    screen.Locate(4, 7);
    screen.WriteText("Miles per week? ");
    screen.ShowCursor(CursorShape::kNormal);
    (void)Update();
    screen.PutChar(c.typed);
    EXPECT_EQ(Update(), c.bytes);
  }
}

// From where writing left the cursor (row 10, column 41) to one changed cell.
TEST(RendererMoves, CursorMovesAreShort) {
  struct Case {
    int row, column;
    std::string_view bytes;
  };
  const Case cases[] = {
      {10, 42, " y"},                 // one blank written again beats ESC[C
      {10, 46, "\x1b[5Cy"},           //
      {10, 39, "\b\by"},              //
      {10, 1, "\ry"},                 //
      {11, 1, "\r\ny"},               //
      {12, 1, "\r\n\ny"},              //
      {12, 3, "\x1b[12;3Hy"},          // ties go to the absolute position
      {13, 41, "\x1b[3By"},           //
      {9, 41, "\x1b[Ay"},             //
      {1, 1, "\x1b[Hy"},              //
      {12, 80, "\x1b[12;80Hy"},       //
      {25, 41, "\x1b[25;41Hy"},       // row 25 lies outside the scroll region
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    Screen fresh;
    Renderer renderer(TerminalTraits{});
    std::string bytes;
    fresh.Locate(10, 40);
    fresh.WriteText("X");
    renderer.Update(fresh, bytes);
    fresh.Locate(c.row, c.column);
    fresh.WriteText("y");
    bytes.clear();
    renderer.Update(fresh, bytes);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// Every colour is the PC's where the terminal can show it: by its RGB in
// direct colour, by the nearest of the 256-colour palette, and otherwise by
// the terminal's own sixteen (or eight, bright by bold).
TEST(RendererColours, EachAttributeFromTheDefaultColours) {
  struct Case {
    int foreground, background;
    std::string_view sixteen, eight, nearest256, direct;
  };
  const Case cases[] = {
      {7, 0, "", "", "", ""},  // white on black is the terminal's own colours
      {14, 6, "\x1b[93;43m", "\x1b[1;33;43m", "\x1b[38;5;227;48;5;130m", "\x1b[38;2;255;255;85;48;2;170;85;0m"},
      {23, 0, "\x1b[5m", "\x1b[5m", "\x1b[5m", "\x1b[5m"},  // blinking white on black
      {15, 0, "\x1b[97;40m", "\x1b[1;37;40m", "\x1b[38;5;231;48;5;16m", "\x1b[38;2;255;255;255;48;2;0;0;0m"},
      {0, 7, "\x1b[30;47m", "\x1b[30;47m", "\x1b[38;5;16;48;5;248m", "\x1b[38;2;0;0;0;48;2;170;170;170m"},
      {1, 9, "\x1b[34;44m", "\x1b[34;44m", "\x1b[38;5;19;48;5;19m", "\x1b[38;2;0;0;170;48;2;0;0;170m"},  // 9 shows as 1
      {7, 1, "\x1b[37;44m", "\x1b[37;44m", "\x1b[38;5;248;48;5;19m", "\x1b[38;2;170;170;170;48;2;0;0;170m"},
      {12, 0, "\x1b[91;40m", "\x1b[1;31;40m", "\x1b[38;5;203;48;5;16m", "\x1b[38;2;255;85;85;48;2;0;0;0m"},
      {3, 4, "\x1b[36;41m", "\x1b[36;41m", "\x1b[38;5;37;48;5;124m", "\x1b[38;2;0;170;170;48;2;170;0;0m"},
      {8, 2, "\x1b[90;42m", "\x1b[1;30;42m", "\x1b[38;5;240;48;5;34m", "\x1b[38;2;85;85;85;48;2;0;170;0m"},
  };
  for (const ColourKind kind : {ColourKind::kSixteen, ColourKind::kEight, ColourKind::kNearest256, ColourKind::kDirect}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background) + ", colour kind " +
                   std::to_string(static_cast<int>(kind)));
      Screen screen;
      Renderer renderer(TerminalTraits{.utf8 = true, .colours = kind});
      std::string bytes;
      renderer.Update(screen, bytes);  // set up; the cursor is left at the top-left
      screen.SetColor(c.foreground, c.background, 0);
      screen.WriteText("x");
      bytes.clear();
      renderer.Update(screen, bytes);
      const std::string_view want[] = {c.sixteen, c.eight, c.nearest256, c.direct};
      EXPECT_EQ(bytes, std::string(want[static_cast<std::size_t>(kind)]) + "x");
    }
  }
}

// The clear in yellow on brown takes the yellow along, in whatever form the
// terminal takes its colours, so the text needs no colour change of its own.
TEST(RendererColours, OneColourChangeForTextInOneColour) {
  struct Case {
    TerminalTraits traits;
    std::string_view sgr;
  };
  const Case cases[] = {
      {{}, "\x1b[93;43m"},
      {kErasesInColour, "\x1b[93;43m"},
      {{.colours = ColourKind::kNearest256}, "\x1b[38;5;227;48;5;130m"},
      {{.colours = ColourKind::kNearest256, .colourErase = true}, "\x1b[38;5;227;48;5;130m"},
      {{.colours = ColourKind::kDirect, .colourErase = true}, "\x1b[38;2;255;255;85;48;2;170;85;0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.sgr)));
    Screen screen;
    Renderer renderer(c.traits);
    std::string bytes;
    renderer.Update(screen, bytes);
    screen.SetColor(14, 6, 6);
    screen.ClearScreen();
    for (int row = 0; row < 3; ++row) {
      screen.Locate(row + 2, 5);
      screen.WriteText("Fixed expense");
    }
    bytes.clear();
    renderer.Update(screen, bytes);
    EXPECT_NE(bytes.find(c.sgr), std::string::npos);
    EXPECT_EQ(bytes.find('m'), bytes.rfind('m'));
  }
}

// A change all over the screen that leaves little on it is drawn after a
// clear of the whole screen: here one character on each of 23 rows, which
// costs a move and the character after the clear, against a move, the
// character and an erase of the rest of the row one by one.
TEST(RendererClear, AChangeThatLeavesLittleIsDrawnAfterAClear) {
  Screen screen;
  Renderer renderer{TerminalTraits{}};
  VtermDisplay display(25, 80);
  constexpr int kTextRows = 23;
  for (int row = 1; row <= kTextRows; ++row) {
    screen.Locate(row, 1);
    screen.WriteText(std::string(79, 'A'));
  }
  std::string bytes;
  renderer.Update(screen, bytes);
  display.Feed(bytes);
  screen.ClearScreen();
  for (int row = 1; row <= kTextRows; ++row) {
    screen.Locate(row, 1);
    screen.WriteText("C");
  }
  bytes.clear();
  renderer.Update(screen, bytes);
  display.Feed(bytes);
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << bytes;
  EXPECT_TRUE(Shows(display, screen, TerminalTraits{}, kRows));
}

TEST_F(LeanUpdates, ClearInDefaultColoursErases) {
  screen.Locate(12, 30);
  screen.WriteText("some text");
  (void)Update();
  screen.ClearScreen();
  EXPECT_EQ(Update(), "\x1b[9D\x1b[J");  // from the text's first cell: all above it is blank
}

// Scrolling uses the terminal's own scroll: an LF on the region's last row.
TEST(RendererScroll, ScrollingRowsOneTo24IsOneLineFeed) {
  struct Case {
    int foreground, background;
  };
  for (const Case c : {Case{7, 0}, Case{14, 6}}) {
    SCOPED_TRACE(c.background);
    for (const bool fillsWithDefault : {false, true}) {
      Screen screen;
      Renderer renderer(TerminalTraits{});
      VtermDisplay display(25, 80, fillsWithDefault);
      screen.SetColor(c.foreground, c.background, 0);
      screen.ClearScreen();
      for (int row = 1; row <= 24; ++row) {
        screen.WriteText("Row " + std::to_string(row) + std::string(60, '.'));
        if (row < 24) screen.NewLine();
      }
      screen.Locate(25, 1);
      screen.WriteText("bottom row stays");
      std::string bytes;
      renderer.Update(screen, bytes);
      display.Feed(bytes);
      const std::size_t repaint = bytes.size();

      screen.Locate(24, 1);
      screen.NewLine();
      screen.WriteText("The new bottom row of the scroll area");
      bytes.clear();
      renderer.Update(screen, bytes);
      display.Feed(bytes);
      ASSERT_TRUE(Shows(display, screen, TerminalTraits{}, kRows));
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1);
      EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
      EXPECT_LT(bytes.size() * 10, repaint);
    }
  }
}

TEST(RendererScroll, WholeScreenScrollSwitchesTheRegionOnlyWhenNeeded) {
  Screen screen;
  Renderer renderer(TerminalTraits{});
  VtermDisplay display(25, 80);
  screen.Locate(25, 1);
  screen.WriteText("last row");
  std::string bytes;
  renderer.Update(screen, bytes);
  display.Feed(bytes);

  screen.Teletype("\r\n\r\n");  // two scrolls of rows 1-25
  bytes.clear();
  renderer.Update(screen, bytes);
  display.Feed(bytes);
  ASSERT_TRUE(Shows(display, screen, TerminalTraits{}, kRows));
  EXPECT_NE(bytes.find("\x1b[r"), std::string::npos);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2);

  screen.Teletype("\r\n");
  bytes.clear();
  renderer.Update(screen, bytes);
  EXPECT_EQ(bytes.find("\x1b[r"), std::string::npos) << "the region is already the whole screen";
  display.Feed(bytes);

  screen.Locate(24, 1);
  screen.NewLine();
  bytes.clear();
  renderer.Update(screen, bytes);
  display.Feed(bytes);
  EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
  ASSERT_TRUE(Shows(display, screen, TerminalTraits{}, kRows));
}

TEST(RendererScroll, FarBehindRepaints) {
  Screen screen;
  Renderer renderer(TerminalTraits{});
  std::string bytes;
  renderer.Update(screen, bytes);
  screen.Locate(24, 1);
  for (std::uint64_t i = 0; i <= Screen::kScrollMemory; ++i) screen.NewLine();
  bytes.clear();
  renderer.Update(screen, bytes);
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
}

TEST(RendererCursor, PastTheEndStandsInColumn80) {
  Screen screen;
  Renderer renderer(TerminalTraits{});
  VtermDisplay display(25, 80);
  screen.Locate(5, 75);
  screen.WriteText("abcdef");
  screen.ShowCursor(CursorShape::kInsert);
  std::string bytes;
  renderer.Update(screen, bytes);
  display.Feed(bytes);
  ASSERT_EQ(screen.column(), kPastEnd);
  EXPECT_TRUE(Shows(display, screen, TerminalTraits{}, kRows));
  EXPECT_EQ(display.cursorColumn(), 80);
}

// --- Handing the terminal back ------------------------------------------------------

// The shell's line goes on the row after the last that holds text, or
// where the console's cursor stands when no row does; from there down the
// terminal is erased in its own colours.
TEST(RendererRestore, TheShellsLineComesRightAfterTheText) {
  struct Case {
    const char* name;
    TerminalSize size;
    int cursorRow;
    int textRow;  // 0: none
    std::string_view position;
  };
  const Case cases[] = {
      {"cleared: where the console's cursor stands", {25, 80}, 1, 0, "\x1b[H"},
      {"cleared, the cursor lower down", {25, 80}, 7, 0, "\x1b[7H"},
      {"text below the cursor", {25, 80}, 5, 10, "\x1b[11H"},
      {"cursor below the text", {25, 80}, 12, 3, "\x1b[4H"},
      {"text on the row above the last", {25, 80}, 1, 24, "\x1b[25H"},
      {"text on the last row", {25, 80}, 1, 25, "\x1b[25H\r\n"},
      {"taller terminal", {30, 80}, 25, 3, "\x1b[4H"},
      {"taller terminal, text on row 25", {40, 120}, 1, 25, "\x1b[26H"},
      {"24 rows, text on row 24", {24, 80}, 1, 24, "\x1b[24H\r\n"},
      {"24 rows, text on unseen row 25", {24, 80}, 1, 25, "\x1b[H"},
      {"24 rows, the cursor on row 25: the window shows rows 2 to 25", {24, 80}, 25, 3, "\x1b[3H"},
      {"notice", {10, 40}, 20, 0, "\x1b[4H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    Renderer renderer(TerminalTraits{}, c.size);
    EXPECT_EQ(renderer.RestoreSequence(), "") << "nothing drawn, nothing to undo";
    if (c.textRow != 0) {
      screen.Locate(c.textRow, 1);
      screen.WriteText("text");
    }
    screen.Locate(c.cursorRow, 1);
    std::string bytes;
    renderer.Update(screen, bytes);
    EXPECT_EQ(renderer.RestoreSequence(), "\x1b[m\x1b[r" + std::string(c.position) +
                                              "\x1b[J\x1b[0 q\x1b[?2004l\x1b>\x1b[?7h\x1b[?25h");
  }
}

// Blank cells are no text, whatever their colour: after a clear in yellow on
// brown and a line of text on row 13, the shell's line is row 14, and from
// there down the terminal shows its own colours, at any size; the rows above
// keep what was drawn.
TEST(RendererRestore, BlanksInColourAreNoText) {
  for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{40, 120}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    Screen screen;
    Renderer renderer(kErasesInColour, size);
    VtermDisplay display(size.rows, size.columns, false, true);
    screen.SetColor(14, 6, 6);
    screen.ClearScreen();
    screen.Locate(13, 1);
    screen.WriteText("Hit any key to return to system");
    screen.Locate(14, 1);
    std::string bytes;
    renderer.Update(screen, bytes);
    display.Feed(bytes);
    const std::string restore = renderer.RestoreSequence();
    EXPECT_NE(restore.find("\x1b[14H\x1b[J"), std::string::npos) << ::testing::PrintToString(restore);
    display.Feed(restore);
    EXPECT_EQ(display.cursorRow(), 14);
    EXPECT_EQ(display.cursorColumn(), 1);
    EXPECT_EQ(display.At(13, 1).bg, 3) << "the rows above keep their colours";
    EXPECT_EQ(display.At(1, size.columns).bg, 3);
    for (int row = 14; row <= size.rows; ++row) {
      for (int column = 1; column <= size.columns; ++column) {
        ASSERT_EQ(display.At(row, column).bg, -1) << row << "," << column;
      }
    }
  }
}

// --- Terminal modes --------------------------------------------------------------

// Every full draw (the first, a repaint after a stop, the notice) sets each
// held mode and forces insert and origin mode off; the restore undoes each
// held mode, and has nothing for those forced off.
// The restore at a stop gives the terminal its own cursor shape back, so the
// repaint after it sends the program's shape again.
TEST(RendererModes, TheCursorShapeIsSentAgainAfterAStop) {
  Screen screen;
  screen.ShowCursor(CursorShape::kNormal);
  Renderer renderer(TerminalTraits{});
  std::string first;
  std::string again;
  renderer.Update(screen, first);
  renderer.Invalidate();  // as after a stop and continue
  renderer.Update(screen, again);
  EXPECT_NE(first.find("\x1b[3 q"), std::string::npos);
  EXPECT_NE(again.find("\x1b[3 q"), std::string::npos);
}

TEST(RendererModes, EveryModeSetWithEveryFullDrawAndEachHeldOneUndone) {
  Screen screen;
  Renderer renderer(TerminalTraits{});
  std::vector<std::string> draws(3);
  renderer.Update(screen, draws[0]);
  renderer.Invalidate();  // as after a stop and continue
  renderer.Update(screen, draws[1]);
  renderer.Resize({10, 40});
  renderer.Update(screen, draws[2]);
  const std::string restore = renderer.RestoreSequence();
  struct Expected {
    std::string_view set;
    std::string_view undo;  // empty: forced off, nothing to undo
  };
  constexpr Expected kModes[] = {
      {"\x1b[?25l", "\x1b[?25h"}, {"\x1b[?7l", "\x1b[?7h"}, {"\x1b=", "\x1b>"}, {"\x1b[?2004h", "\x1b[?2004l"},
      {"\x1b[4l", ""},           {"\x1b[?6l", ""},
  };
  ASSERT_EQ(std::size(kModes), kTerminalModes.size());
  for (const Expected& mode : kModes) {
    SCOPED_TRACE(::testing::PrintToString(std::string(mode.set)));
    for (const std::string& draw : draws) EXPECT_NE(draw.find(mode.set), std::string::npos);
    if (!mode.undo.empty()) {
      EXPECT_NE(restore.find(mode.undo), std::string::npos);
    }
  }
  for (const TerminalMode& mode : kTerminalModes) {
    SCOPED_TRACE(mode.what);
    if (mode.kind == ModeKind::kHeld) {
      EXPECT_NE(restore.find(mode.undo), std::string::npos);
    } else {
      EXPECT_EQ(restore.find(mode.set), std::string::npos);
    }
  }
  EXPECT_EQ(restore.find("\x1b[4h"), std::string::npos);
  EXPECT_EQ(restore.find("\x1b[?6h"), std::string::npos);
}

// A terminal left in insert mode or origin mode by an earlier program shows
// the screen as it is after the first draw, and after a repaint.
TEST(RendererModes, ModesLeftOnByAnEarlierProgramDoNoHarm) {
  for (const std::string_view left : {"\x1b[4h", "\x1b[?6h", "\x1b[3;20r\x1b[?6h\x1b[4h"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(left)));
    Screen screen;
    for (int row = 1; row <= kRows; ++row) {
      screen.Locate(row, 1);
      screen.WriteText("Row " + std::to_string(row) + std::string(70, row % 2 == 0 ? '-' : ' ') + "|");
    }
    screen.Locate(4, 7);
    screen.ShowCursor(CursorShape::kNormal);
    Renderer renderer(TerminalTraits{});
    VtermDisplay display(25, 80);
    display.Feed(std::string(left) + "\x1b[5;10Hsome text");
    std::string bytes;
    renderer.Update(screen, bytes);
    display.Feed(bytes);
    ASSERT_TRUE(Shows(display, screen, TerminalTraits{}, kRows)) << "first draw";
    display.Feed(left);  // left on again meanwhile, as by a program run during a stop
    renderer.Invalidate();
    screen.Locate(6, 3);
    screen.WriteText("more");
    bytes.clear();
    renderer.Update(screen, bytes);
    display.Feed(bytes);
    ASSERT_TRUE(Shows(display, screen, TerminalTraits{}, kRows)) << "repaint";
  }
}

// DECSCUSR elsewhere; the Linux console's ESC [ ? N c there (2 underline,
// 4 lower half, 0 its default), which ignores DECSCUSR.
TEST(RendererModes, CursorShapesInTheTerminalsOwnSequence) {
  struct Case {
    const char* name;
    TerminalTraits traits;
    std::string_view normal, insert, standard, foreign;
  };
  const Case cases[] = {
      {"xterm", {}, "\x1b[3 q", "\x1b[1 q", "\x1b[0 q", "c"},
      {"Linux console",
       {.colours = ColourKind::kEight, .colourErase = true, .cursor = CursorCodes::kLinuxConsole},
       "\x1b[?2c",
       "\x1b[?4c", "\x1b[?0c", " q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    Renderer renderer(c.traits);
    std::string bytes;
    screen.ShowCursor(CursorShape::kNormal);
    renderer.Update(screen, bytes);
    EXPECT_NE(bytes.find(c.normal), std::string::npos);
    bytes.clear();
    screen.ShowCursor(CursorShape::kInsert);
    renderer.Update(screen, bytes);
    EXPECT_EQ(bytes, c.insert);
    const std::string restore = renderer.RestoreSequence();
    EXPECT_NE(restore.find(c.standard), std::string::npos) << ::testing::PrintToString(restore);
    EXPECT_TRUE(restore.ends_with("\x1b[?25h")) << ::testing::PrintToString(restore);
    EXPECT_EQ(restore.find(c.foreign), std::string::npos);
  }
}

// --- Windows of fewer than 25 rows -------------------------------------------------

// Each row of the model names itself; the window shows the top of the
// screen unless the console's cursor row (where a key is awaited, where the
// last report or pause was written) would lie below it.
TEST(RendererView, TheWindowShowsTheCursorRowAndOtherwiseTheTop) {
  struct Case {
    int windowRows;
    int cursorRow;
    bool shown;  // the cursor shown, as while a key is awaited
    int firstShown;
  };
  constexpr Case kCases[] = {
      {25, 25, true, 1},  {30, 25, true, 1},  {24, 24, true, 1},  {24, 25, true, 2},  {24, 25, false, 2},
      {24, 1, true, 1},   {23, 23, true, 1},  {23, 24, true, 2},  {23, 25, false, 3}, {23, 4, true, 1},
      {23, 12, false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.windowRows) + " rows, cursor on row " + std::to_string(c.cursorRow));
    Screen screen;
    for (int row = 1; row <= kRows; ++row) {
      screen.Locate(row, 1);
      screen.WriteText("Row " + std::to_string(row));
    }
    screen.Locate(c.cursorRow, 5);
    if (c.shown) screen.ShowCursor(CursorShape::kNormal);
    Renderer renderer(TerminalTraits{}, {c.windowRows, 80});
    VtermDisplay display(c.windowRows, 80);
    std::string bytes;
    renderer.Update(screen, bytes);
    display.Feed(bytes);
    const std::string first = "Row " + std::to_string(c.firstShown) + " ";
    for (std::size_t i = 0; i < first.size(); ++i) {
      const char32_t ch = display.At(1, 1 + static_cast<int>(i)).ch;
      EXPECT_EQ(ch == 0 ? U' ' : ch, static_cast<char32_t>(first[i]));
    }
    EXPECT_EQ(display.cursorVisible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(display.cursorRow(), c.cursorRow - c.firstShown + 1);
    }
  }
}

// Moving the window down and back up again is a redraw of the terminal: it
// shows the model each time, and the model itself is not touched.
TEST(RendererView, TheWindowMovesBothWays) {
  Screen screen;
  for (int row = 1; row <= kRows; ++row) {
    screen.Locate(row, 1);
    screen.WriteText("Row " + std::to_string(row));
  }
  const Screen::Grid before = screen.grid();
  Renderer renderer(TerminalTraits{}, {23, 80});
  VtermDisplay display(23, 80);
  for (const int cursorRow : {4, 24, 25, 23, 1, 25, 12}) {
    SCOPED_TRACE(cursorRow);
    screen.Locate(cursorRow, 7);
    screen.ShowCursor(CursorShape::kNormal);
    std::string bytes;
    renderer.Update(screen, bytes);
    display.Feed(bytes);
    ASSERT_TRUE(Shows(display, screen, TerminalTraits{}, 23, WindowTop(screen, 23)));
  }
  EXPECT_EQ(screen.grid(), before);
}

// The notice wraps at any width from 20 columns on and still says all of it.
TEST(RendererView, TheNoticeWrapsToTheWindow) {
  constexpr std::string_view kWhole = "This window is too small. Please make it at least 80 columns by 23 rows.";
  constexpr TerminalSize kSizes[] = {{22, 80}, {24, 79}, {10, 40}, {8, 20}, {6, 26}};
  for (const TerminalSize size : kSizes) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    Renderer renderer(TerminalTraits{}, size);
    VtermDisplay display(size.rows, size.columns);
    std::string bytes;
    renderer.Update(Screen{}, bytes);
    display.Feed(bytes);
    std::string text;
    for (int row = 1; row <= size.rows; ++row) {
      std::string line;
      for (int column = 1; column <= size.columns; ++column) {
        const char32_t ch = display.At(row, column).ch;
        line += ch == 0 ? ' ' : static_cast<char>(ch);
      }
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.empty()) continue;
      if (!text.empty()) text += ' ';
      text += line;
    }
    EXPECT_EQ(text, kWhole);
  }
}

// --- Erasing in colour -------------------------------------------------------------

TEST(RendererColourErase, AClearInColourIsOneErase) {
  struct Case {
    const char* name;
    TerminalTraits traits;
    std::size_t most;
  };
  const Case cases[] = {
      {"erases in colour", kErasesInColour, 11},  // ESC[93;43m ESC[J
      {"unknown terminal", TerminalTraits{}, 2000 + 80},  // every blank written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    Renderer renderer(c.traits);
    VtermDisplay display(25, 80, false, c.traits.colourErase);
    std::string bytes;
    renderer.Update(screen, bytes);
    display.Feed(bytes);
    screen.SetColor(14, 6, 6);
    screen.ClearScreen();
    bytes.clear();
    renderer.Update(screen, bytes);
    display.Feed(bytes);
    EXPECT_LE(bytes.size(), c.most);
    if (c.traits.colourErase) {
      EXPECT_EQ(bytes, "\x1b[93;43m\x1b[J");  // from the cursor, which stands at the top-left
    }
    EXPECT_TRUE(Shows(display, screen, c.traits, kRows));
  }
}

// The same updates drawn by erasing in colour and by writing blanks: both
// terminals show the same cells (a blank's background, every other cell's
// glyph and colours) after every update.
TEST(RendererColourErase, BothWaysShowTheSameCells) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Screen screen;
    Renderer writing(TerminalTraits{});
    Renderer erasing(kErasesInColour);
    VtermDisplay written(25, 80);
    VtermDisplay erased(25, 80, false, true);
    std::size_t writtenBytes = 0;
    std::size_t erasedBytes = 0;
    for (int step = 0; step < 100; ++step) {
      for (int i = Pick(random, 1, 8); i > 0; --i) RandomOperation(screen, random);
      std::string bytes;
      writing.Update(screen, bytes);
      written.Feed(bytes);
      writtenBytes += bytes.size();
      bytes.clear();
      erasing.Update(screen, bytes);
      erased.Feed(bytes);
      erasedBytes += bytes.size();
      for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
          const auto a = written.At(row, column);
          const auto b = erased.At(row, column);
          const bool blank = (a.ch == 0 || a.ch == ' ') && (b.ch == 0 || b.ch == ' ');
          ASSERT_EQ(a.bg, b.bg) << "step " << step << " at " << row << "," << column;
          if (blank) continue;
          ASSERT_TRUE(a.ch == b.ch && a.fg == b.fg && a.bold == b.bold && a.blink == b.blink)
              << "step " << step << " at " << row << "," << column;
        }
      }
      ASSERT_EQ(written.cursorVisible(), erased.cursorVisible());
      if (written.cursorVisible()) {
        ASSERT_EQ(written.cursorRow(), erased.cursorRow());
        ASSERT_EQ(written.cursorColumn(), erased.cursorColumn());
      }
    }
    EXPECT_LT(erasedBytes, writtenBytes);
  }
}

}  // namespace
}  // namespace kestrova::console::host
