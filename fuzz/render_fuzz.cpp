// Feeds arbitrary screen operations, updates, resizes and garbled terminals
// to the renderer and checks with libvterm, after every update, that the
// terminal shows the model: every cell of the window (glyph, colours, blink),
// the cursor (place, visibility, shape), an erase never in a colour on a
// terminal that erases in the default colours only, and a second update with
// nothing changed sends nothing. At the end the restore gives the terminal
// back with the cursor visible and the default colours.
//
// The first byte chooses the terminal's traits (UTF-8, the colours, colour
// erase, the cursor's codes, the size); every later byte is an
// operation, with its arguments in the bytes after it.

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/host/cp437.h"
#include "console/host/pc_palette.h"
#include "console/host/render.h"
#include "console/screen.h"

namespace {

using kestrova::console::CursorShape;
using kestrova::console::kColumns;
using kestrova::console::kRows;
using kestrova::console::Screen;
using kestrova::console::host::ColourKind;
using kestrova::console::host::CursorCodes;
using kestrova::console::host::Renderer;
using kestrova::console::host::TerminalSize;
using kestrova::console::host::TerminalTraits;

// Unlike assert, this check stays in when NDEBUG is set, and the abort is what makes the fuzzer
// keep the input.
void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "the terminal does not show the model: %s\n", what);
  std::abort();
}

// The fuzzer's input as a stream. Reading past the end gives 0 rather than failing, so an
// operation cut short still gets its arguments, and callers stop on empty().
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  // One byte brought into low to high, both included: Pick(0, 26) on byte 30 gives 30 % 27 = 3.
  // After the end of the input it gives low.
  int Pick(int low, int high) { return low + Next() % (high - low + 1); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr std::array<TerminalSize, 7> kSizes = {
    TerminalSize{25, 80}, {24, 80}, {23, 80}, {30, 100}, {22, 80}, {25, 79}, {60, 200}};
// From the PC colour order, where bit 0 is blue and bit 2 red, to the ANSI order, where they are
// swapped: 1 becomes 4, 6 becomes 3, and 2 and 5 stay.
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
  int fg, bg;
  bool bold, blink;
};

// A libvterm terminal that takes the renderer's bytes and is then asked what it shows. libvterm
// holds pointers to this object and its callbacks_, so it must stay at one address; hence no
// copies.
class Terminal {
 public:
  Terminal(TerminalSize size, bool erasesInColour) : vt_(vterm_new(size.rows, size.columns)), colourErase_(erasesInColour) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    callbacks_.settermprop = &Terminal::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // The reset comes after the callbacks are set, so that the cursor properties it announces
    // reach OnTermProp.
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Resize(TerminalSize size) { vterm_set_size(vt_, size.rows, size.columns); }
  // Goes round the erase check of Feed, since what another program leaves may well erase in a
  // colour.
  void Garble(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // The renderer's bytes, with each erase checked against the pen it erases with.
  void Feed(std::string_view bytes) {
    // Cuts the bytes into single control sequences and the stretches between them, and writes each
    // before looking at the next, so the pen is up to date when an erase is met. In "ESC[41m
    // ESC[K" the first piece sets background 1, and the K then fails on a terminal without colour
    // erase.
    for (std::size_t at = 0; at < bytes.size();) {
      // The search starts one past `at`; an escape found at `at` itself would make an empty piece
      // and the loop would not advance.
      std::size_t end = bytes.find('\x1b', at + 1);
      if (bytes[at] == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
        // Parameters and intermediates run up to the final byte, 0x40 to 0x7E. One update must
        // hold the whole sequence, or the check below fails.
        end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        Check(end < bytes.size(), "an unfinished control sequence");
        const char final = bytes[end++];
        // J, K and X erase with the current background. Only the default, -1, passes: an explicit
        // black is index 0 and fails too.
        if (!colourErase_ && (final == 'J' || final == 'K' || final == 'X')) {
          Check(CurrentPen().bg < 0, "an erase in a colour");
        }
      }
      if (end == std::string_view::npos) end = bytes.size();
      vterm_input_write(vt_, bytes.data() + at, end - at);
      at = end;
    }
  }

  // Takes positions from 1, as Screen does, while libvterm counts from 0. Cursor() below returns
  // libvterm's own count, which CheckShows converts.
  VTermScreenCell At(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos;
  }
  Pen CurrentPen() const {
    VTermValue value{};
    Pen pen{};
    vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
    pen.fg = Index(value.color, true);
    vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
    pen.bg = Index(value.color, false);
    return pen;
  }
  // -1 the default, 0 to 255 an indexed colour, else an RGB one as Direct() makes it.
  static int Index(const VTermColor& colour, bool foreground) {
    // The default is asked about first, because a default colour in libvterm also carries an
    // indexed or RGB value underneath.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return Direct(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
  }
  // Bit 24 keeps RGB values clear of -1 and of the indexes: RGB black is 0x1000000, not index 0.
  static constexpr int Direct(int red, int green, int blue) { return 0x1000000 | red << 16 | green << 8 | blue; }

  bool cursorVisible = true;
  int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;

 private:
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
    return 1;
  }

  // The screen and the state belong to vt_ and go with it, so the destructor frees vt_ alone.
  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
  VTermScreenCallbacks callbacks_{};
  bool colourErase_;
};

// The colour the terminal is to show for colour number `colour` (-1: the
// terminal's own pair).
int ShownColour(int colour, bool background, ColourKind kind) {
  if (colour < 0) return -1;
  const auto index = static_cast<std::size_t>(colour);
  switch (kind) {
    case ColourKind::kDirect: {
      const auto rgb = kestrova::console::host::kPcPalette[index];
      return Terminal::Direct(rgb.red, rgb.green, rgb.blue);
    }
    case ColourKind::kNearest256:
      return kestrova::console::host::kPcPalette256[index];
    case ColourKind::kEight:
      // The bright half is dropped here: 12 gives kAnsi[4] = 1, and CheckCell expects bold to
      // carry the difference.
      return kAnsi[index % 8];
    case ColourKind::kSixteen:
      // Bright foregrounds have indexes of their own: 12 gives 1 + 8 = 9.
      return kAnsi[index % 8] + (colour >= 8 && !background ? 8 : 0);
  }
  return -1;
}

// Compares one terminal cell with its model cell; `top` is how many screen rows lie above the
// window, so terminal row 1 shows screen row 1 + top.
void CheckCell(const Terminal& terminal, const Screen& screen, TerminalTraits traits, int row, int column, int top) {
  const auto cell = screen.At(row + top, column);
  const VTermScreenCell shown = terminal.At(row, column);
  // Grey on black is expected in the terminal's own default pair, not as colours 7 and 0. The
  // blink bit is masked off, so 0x87 is plain as well.
  const bool plain = (cell.attr & 0x7F) == 7;
  const int fg = cell.attr & 0x0F;
  const int bg = ShownColour(plain ? -1 : (cell.attr >> 4) & 7, true, traits.colours);
  Check(Terminal::Index(shown.bg, false) == bg, "a cell's background");
  // A blank shows only its background, so the foreground, bold and blink are not compared.
  // libvterm gives 0 for an erased cell and a space for a written one; both will do.
  if (kestrova::console::host::IsBlankCode(cell.ch)) {
    Check(shown.chars[0] == 0 || shown.chars[0] == ' ', "a blank cell");
    return;
  }
  const auto ch = traits.utf8 ? static_cast<std::uint32_t>(kestrova::console::host::kCp437ToUnicode[cell.ch])
                              : static_cast<std::uint32_t>(kestrova::console::host::kCp437ToAscii[cell.ch]);
  Check(shown.chars[0] == ch, "a cell's glyph");
  Check(shown.width == 1, "a cell's width");
  Check(Terminal::Index(shown.fg, true) == ShownColour(plain ? -1 : fg, false, traits.colours), "a cell's foreground");
  Check((shown.attrs.bold != 0) == (!plain && traits.colours == ColourKind::kEight && fg >= 8), "a cell's bold");
  Check((shown.attrs.blink != 0) == ((cell.attr & 0x80) != 0), "a cell's blink");
}

void CheckShows(const Terminal& terminal, const Screen& screen, const Renderer& renderer, TerminalTraits traits) {
  if (renderer.tooSmall()) {
    Check(!terminal.cursorVisible, "the cursor shown with the notice");
    return;
  }
  const int visibleRows = std::min(renderer.size().rows, kRows);
  // The window moves down just far enough to hold the cursor's row: with 23 rows and the cursor on
  // row 25, top is 2 and rows 3 to 25 show. With 25 rows or more it is 0.
  const int top = screen.row() <= visibleRows ? 0 : screen.row() - visibleRows;
  Check(renderer.viewTop() == top, "the window's top");
  for (int row = 1; row <= visibleRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) CheckCell(terminal, screen, traits, row, column, top);
  }
  const bool visible = screen.cursorVisible() && screen.row() - top <= visibleRows;
  Check(terminal.cursorVisible == visible, "the cursor's visibility");
  if (!visible) return;
  const VTermPos cursor = terminal.Cursor();
  // A cursor past the end, column 81, is expected on column 80, even where the terminal is wider.
  Check(cursor.row + 1 == screen.row() - top && cursor.col + 1 == std::min(screen.column(), kColumns), "the cursor's place");
  if (traits.cursor == CursorCodes::kLinuxConsole) return;  // shapes libvterm does not read
  const int shape = screen.cursorShape() == CursorShape::kNormal ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                                                                  : VTERM_PROP_CURSORSHAPE_BLOCK;
  Check(terminal.cursorShape == shape, "the cursor's shape");
}

std::string Text(Bytes& in) {
  std::string text;
  for (int length = in.Pick(0, 100); length > 0 && !in.empty(); --length) text += static_cast<char>(in.Next());
  return text;
}

// What another program leaves on the terminal while this one is stopped:
// text, line ends, colours, cursor moves and shapes, erases, a scroll
// region, insert and origin mode.
std::string Scribble(Bytes& in) {
  static constexpr std::string_view kLeftovers[] = {
      "\r", "\n", "\x1b[7m", "\x1b[41;33m", "\x1b[1;5m", "\x1b[H", "\x1b[12;40H", "\x1b[?25h", "\x1b[?25l",
      "\x1b[J", "\x1b[2K", "\x1b[1 q", "\x1b[5;10r", "\x1b[?7h", "\xe2\x94\x80", "\x1b[m",
      "\x1b[4h", "\x1b[?6h"};
  std::string text;
  for (int length = in.Pick(0, 100); length > 0 && !in.empty(); --length) {
    const std::uint8_t byte = in.Next();
    // Other bytes choose a whole entry, 0x1B giving 27 % 18 = 9, the erase. A scribble thus never
    // ends inside a sequence, which would swallow the first bytes of the next update.
    if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      text += kLeftovers[byte % std::size(kLeftovers)];
    }
  }
  return text;
}

// One screen operation; a call the screen refuses raises a run-time error,
// which changes nothing.
void Operate(Screen& screen, Bytes& in) {
  switch (in.Next() % 14) {
    case 0: screen.ClearScreen(); break;
    // The ranges reach one past each limit, so refused calls are tried as well: rows 0 and 26,
    // columns 0 and 81.
    case 1: screen.Locate(in.Pick(0, kRows + 1), in.Pick(0, kColumns + 1)); break;
    case 2: screen.SetColor(in.Pick(0, 31), in.Pick(0, 7), 0); break;
    case 3: screen.SetTextMode(in.Pick(0, 1)); break;
    case 4: screen.WriteText(Text(in)); break;
    case 5: screen.Teletype(Text(in)); break;
    case 6: screen.PutChar(in.Next()); break;
    case 7: screen.NewLine(); break;
    case 8: screen.SetFunctionKeyLine(!screen.functionKeyLine()); break;
    case 9: screen.ShowCursor(in.Next() % 2 != 0 ? CursorShape::kNormal : CursorShape::kInsert); break;
    case 10: screen.HideCursor(); break;
    case 11: screen.StepBack(); break;
    case 12: screen.SetColourEnabled(in.Next() % 2 != 0); break;
    // Up to 40 new lines in one operation can outrun the 32 scrolls the screen remembers, which
    // takes a display from replaying scrolls to repainting.
    default: for (int i = in.Pick(1, 40); i > 0; --i) screen.NewLine(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  // Bit 0 is UTF-8, bits 1 and 2 the colours, bit 3 colour erase, bit 4 the cursor's codes, bits 5
  // to 7 the size. 0x2B gives UTF-8, colour kind 1, colour erase, DECSCUSR and 24x80; size 7 wraps
  // to the first.
  const std::uint8_t setting = in.Next();
  TerminalTraits traits;
  traits.utf8 = (setting & 1) != 0;
  traits.colours = static_cast<ColourKind>((setting >> 1) & 3);
  traits.colourErase = (setting & 8) != 0;
  traits.cursor = (setting & 16) != 0 ? CursorCodes::kLinuxConsole : CursorCodes::kDecscusr;
  TerminalSize window = kSizes[(setting >> 5) % kSizes.size()];
  Screen screen;
  Renderer renderer(traits, window);
  Terminal terminal(window, traits.colourErase);
  while (!in.empty()) {
    const std::uint8_t action = in.Next();
    // Bytes below 200 only change the model, so several operations may pile up before an update.
    // From 200 a resize, from 210 a scribble, and from 215 nothing else comes before the update.
    if (action < 200) {
      try {
        Operate(screen, in);
      } catch (const kestrova::console::RuntimeError&) {
      }
      continue;
    }
    if (action < 210) {
      window = kSizes[in.Next() % kSizes.size()];
      renderer.Resize(window);
      terminal.Resize(window);
    } else if (action < 215) {
      terminal.Garble(Scribble(in));  // something else wrote all over it
      // The renderer knows only what it sent itself; without this it would leave out cells it
      // believes are still shown.
      renderer.Invalidate();
    }
    std::string bytes;
    renderer.Update(screen, bytes);
    terminal.Feed(bytes);
    CheckShows(terminal, screen, renderer, traits);
    std::string again;
    renderer.Update(screen, again);
    Check(again.empty(), "a second update with nothing changed sent bytes");
  }
  // Brings over the operations that no update followed, so that the restore starts from the final
  // state of the model.
  std::string bytes;
  renderer.Update(screen, bytes);
  terminal.Feed(bytes);
  const std::string restore = renderer.RestoreSequence();
  Check(restore.size() <= Renderer::kRestoreCapacity, "the restore longer than its room");
  terminal.Feed(restore);
  if (!restore.empty()) {
    Check(terminal.cursorVisible, "the cursor hidden after the restore");
    const Pen pen = terminal.CurrentPen();
    Check(pen.fg == -1 && pen.bg == -1, "colours left after the restore");
  }
  return 0;
}
