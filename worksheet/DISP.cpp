// The worksheet panel: a framed form of fixed text on rows 1 to 22, with an
// attribution line on row 23.
#include <array>
#include <string_view>

#include "worksheet/modules.h"

namespace kestrova::worksheet {
namespace {

// One line of the panel in code page 437.
struct PanelLine {
  std::array<char, 80> bytes{};
  std::size_t length = 0;
  constexpr std::string_view view() const { return {bytes.data(), length}; }
};

// The frame's box-drawing characters: Unicode in this source, code page 437 on screen.
struct BoxGlyph {
  char32_t unicode;
  unsigned char cp437;
};
constexpr std::array<BoxGlyph, 9> kBoxGlyphs{{
    {U'╔', 0xC9}, {U'═', 0xCD}, {U'╗', 0xBB}, {U'║', 0xBA}, {U'╟', 0xC7},
    {U'─', 0xC4}, {U'╢', 0xB6}, {U'╚', 0xC8}, {U'╝', 0xBC},
}};

// Converts a line written in UTF-8 (ASCII and the frame glyphs only).
constexpr PanelLine ToCodePage437(std::string_view utf8) {
  PanelLine line;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t code = lead;
    if (lead >= 0x80) {  // every frame glyph is a three-byte sequence
      code = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      i += 3;
      unsigned char byte = 0;
      for (const BoxGlyph& glyph : kBoxGlyphs) {
        if (glyph.unicode == code) byte = glyph.cp437;
      }
      if (byte == 0) throw "not a frame glyph";  // fails the constant evaluation
      line.bytes[line.length++] = static_cast<char>(byte);
    } else {
      line.bytes[line.length++] = static_cast<char>(lead);
      ++i;
    }
  }
  return line;
}

constexpr std::array<std::string_view, 23> kPanelText{
    "╔═══════════════════════════════════════════════════════════════════╗",
    "    ║                     JOX Kestrova analysis 1.0                     ║",
    "    ╟───────────────────────────────────────────────────────────────────╢",
    "    ║                                                                   ║",
    "    ║ Miles per week:                         Tractor Payment:          ║",
    "    ║ Fuel: Price per gallon:                 Tractor ins.:             ║",
    "    ║       Fuel mileage:                     Base plate:               ║",
    "    ║       Add'l fuel tax:                   Hi-way use:               ║",
    "    ║ Maint. expense (per mile):              Misc. other:              ║",
    "    ║ Tire expense (per mile):           Total Fixed Expense.           ║",
    "    ║ Workers comp. (per mile):                                         ║",
    "    ║ Meal expense:                           Stop Charge:              ║",
    "    ║ Co-Driver expense:                      Loaded miles:             ║",
    "    ║ Helper expense:                         Empty miles:              ║",
    "    ║ Lodging expense:                        Fuel Surcharge:           ║",
    "    ║ Misc. expense:                          Handling:                 ║",
    "    ║ Total Variable Expenses.                Accesorials:              ║",
    "    ║                                                                   ║",
    "    ║              Total Revenue.                                       ║",
    "    ║                                                                   ║",
    "    ║              Net Pre-Tax Earnings.                                ║",
    "    ╚═══════════════════════════════════════════════════════════════════╝",
    "    Yearly costs and earnings of an owner-operator",
};

constexpr auto kPanel = [] {
  std::array<PanelLine, kPanelText.size()> lines{};
  for (std::size_t i = 0; i < kPanelText.size(); ++i) lines[i] = ToCodePage437(kPanelText[i]);
  return lines;
}();

static_assert(kPanel[0].length == 69, "the top edge runs from column 5 to 73");
static_assert([] {
  for (std::size_t i = 1; i < 22; ++i) {
    if (kPanel[i].length != 73) return false;
  }
  return true;
}(), "every framed line ends in column 73");
static_assert(kPanel[22].length <= 55, "the attribution line is at most 55 characters");

// The whole panel as the console prints it, each line ended by CR LF: made
// once, so that redirected output takes it in one piece.
constexpr std::size_t kPanelBytes = [] {
  std::size_t bytes = 0;
  for (const PanelLine& line : kPanel) bytes += line.length + 2;
  return bytes;
}();
constexpr auto kPanelBlock = [] {
  std::array<char, kPanelBytes> block{};
  std::size_t at = 0;
  for (const PanelLine& line : kPanel) {
    for (std::size_t i = 0; i < line.length; ++i) block[at++] = line.bytes[i];
    block[at++] = '\r';
    block[at++] = '\n';
  }
  return block;
}();

}  // namespace

void DISP(console::Console& console) {
  console::Console::ModuleScope scope(console, kDispModule);
  console.ClearScreen();
  console.Locate(1, 5);
  console.PrintLines({kPanelBlock.data(), kPanelBlock.size()});
}

}  // namespace kestrova::worksheet
