// A terminal for the renderer's bytes: libvterm, plus the checks that a
// terminal of another make would need. Bytes go through Feed, which
//  - fails the test when an erase (ED, EL, ECH) is sent while the background
//    is not the default one (terminals differ in what such an erase shows),
//    unless it stands for a terminal that erases in colour (libvterm does),
//  - fails it when a colour change leaves the colours as they were,
//  - and, for a terminal that does not fill with the current background
//    (tmux, screen), blanks each row scrolled in with the default colours.
#pragma once

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::testing {

// A direct colour as DisplayCell holds it, apart from every palette index.
constexpr int Rgb(int red, int green, int blue) { return 0x1000000 | red << 16 | green << 8 | blue; }

struct DisplayCell {
  std::uint32_t ch = 0;  // 0 for a cell never written
  int width = 1;
  // -1: default; 0 to 255: a palette index; Rgb(r, g, b) for a direct colour.
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
};

class VtermDisplay {
 public:
  VtermDisplay(int rows, int columns, bool fillsWithDefault = false, bool erasesInColour = false)
      : vt_(vterm_new(rows, columns)),
        fillsWithDefault_(fillsWithDefault),
        erasesInColour_(erasesInColour),
        rows_(rows),
        regionBottom_(rows) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    callbacks_.settermprop = &VtermDisplay::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermDisplay() { vterm_free(vt_); }
  VtermDisplay(const VtermDisplay&) = delete;
  VtermDisplay& operator=(const VtermDisplay&) = delete;

  void Resize(int rows, int columns) {
    rows_ = rows;
    regionBottom_ = rows;
    vterm_set_size(vt_, rows, columns);
  }

  void Feed(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      if (bytes[done] == '\x1b' && done + 1 < bytes.size() && bytes[done + 1] == '[') {
        done = FeedCsi(bytes, done);
      } else if (bytes[done] == '\n') {
        FeedLineFeed();
        ++done;
      } else {
        const std::size_t next = bytes.find_first_of("\x1b\n", done + 1);
        const std::size_t end = next == std::string_view::npos ? bytes.size() : next;
        Write(bytes.substr(done, end - done));
        done = end;
      }
    }
  }

  DisplayCell At(int row, int column) const {  // counted from 1
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    DisplayCell out;
    out.ch = cell.chars[0];
    out.width = cell.width;
    out.fg = ColourIndex(cell.fg, true);
    out.bg = ColourIndex(cell.bg, false);
    out.bold = cell.attrs.bold != 0;
    out.blink = cell.attrs.blink != 0;
    return out;
  }

  int cursorRow() const { return CursorPos().row + 1; }
  int cursorColumn() const { return CursorPos().col + 1; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool cursorBlink() const { return cursorBlink_; }
  int regionBottom() const { return regionBottom_; }

 private:
  static int ColourIndex(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return Rgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
  }

  struct Pen {
    int fg, bg;
    bool bold, blink;
    bool operator==(const Pen&) const = default;
  };
  Pen CurrentPen() const {
    VTermValue value{};
    Pen pen{};
    vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
    pen.fg = ColourIndex(value.color, true);
    vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
    pen.bg = ColourIndex(value.color, false);
    vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &value);
    pen.bold = value.boolean != 0;
    vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &value);
    pen.blink = value.boolean != 0;
    return pen;
  }

  VTermPos CursorPos() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos;
  }

  void Write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  std::size_t FeedCsi(std::string_view bytes, std::size_t start) {
    std::size_t end = start + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    EXPECT_LT(end, bytes.size()) << "unfinished control sequence";
    if (end >= bytes.size()) return bytes.size();
    const char final = bytes[end];
    const std::string_view sequence = bytes.substr(start, end + 1 - start);
    const bool erase = final == 'J' || final == 'K' || final == 'X';
    if (erase && !erasesInColour_) {
      EXPECT_EQ(CurrentPen().bg, -1) << "erase in a colour: " << Printable(sequence);
    }
    const Pen before = CurrentPen();
    Write(sequence);
    // The reset before a full repaint is sent whatever the colours were.
    const std::string_view rest = bytes.substr(end + 1);
    const bool beforeRepaint = rest.starts_with("\x1b[2J") || rest.starts_with("\x1b[r\x1b[2J");
    if (final == 'm' && !beforeRepaint) {
      EXPECT_FALSE(CurrentPen() == before) << "colour change that changes nothing: " << Printable(sequence);
    }
    if (final == 'r') {
      const std::string_view params = sequence.substr(2, sequence.size() - 3);
      const std::size_t semicolon = params.find(';');
      regionBottom_ = semicolon == std::string_view::npos ? rows_ : std::stoi(std::string(params.substr(semicolon + 1)));
    }
    return end + 1;
  }

  void FeedLineFeed() {
    const bool scrolls = CursorPos().row + 1 == regionBottom_;
    Write("\n");
    if (!scrolls || !fillsWithDefault_) return;
    // What such a terminal shows in the row scrolled in.
    const std::string blank = "\x1b" "7\x1b[" + std::to_string(regionBottom_) + ";1H\x1b[0m" +
                              std::string(80, ' ') + "\x1b" "8";
    Write(blank);
  }

  static std::string Printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
    return out;
  }

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermDisplay*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
    if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink_ = value->boolean != 0;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool fillsWithDefault_;
  bool erasesInColour_;
  int rows_;
  int regionBottom_;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursorBlink_ = true;
};

}  // namespace kestrova::testing
