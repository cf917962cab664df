/*
 * Checks the tables that turn each code page 437 byte into a Unicode glyph and into an ASCII
 * look-alike, and the UTF-8 encoder that writes the glyphs out. Rules that hold over a range of
 * codes are tested by loops, and single mappings against a table written out by hand. The tests
 * share no state of their own, but the width test changes the process-wide locale and has to put
 * it back.
 */
#include "console/host/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace kestrova::console::host {
namespace {

// True for C0 controls, DEL and C1 controls: 0x1F and 0x9F count, 0x20 and 0xA0 do not.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Walks all 256 codes and checks that both tables agree with IsBlankCode in both directions: a
// blank code gives a space in each, any other code a space in neither.
TEST(Cp437, EveryCodeHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto byte = static_cast<std::uint8_t>(code);
    const char32_t glyph = kCp437ToUnicode[byte];
    const char ascii = kCp437ToAscii[byte];
    EXPECT_FALSE(IsControl(glyph));
    EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E);
    // Blank codes leave the loop before the uniqueness check, since they share the space glyph and
    // a second one would fail there.
    if (IsBlankCode(byte)) {
      EXPECT_EQ(glyph, U' ');
      EXPECT_EQ(ascii, ' ');
      continue;
    }
    EXPECT_NE(glyph, U' ');
    EXPECT_NE(ascii, ' ');
    // insert().second is false when an earlier code already put this glyph in the set.
    EXPECT_TRUE(seen.insert(glyph).second) << "a glyph shown for two codes";
    // Codes 33 to 126 must map to themselves in both tables. 127 is left out because it has a
    // picture of its own, U+2302.
    if (code > 32 && code < 127) {
      EXPECT_EQ(glyph, static_cast<char32_t>(code));
      EXPECT_EQ(ascii, static_cast<char>(code));
    }
  }
}

TEST(Cp437, BoxDrawingAndBlocksComeFromTheirUnicodeBlocks) {
  for (int code = 0xB0; code <= 0xDF; ++code) {
    SCOPED_TRACE(code);
    const char32_t glyph = kCp437ToUnicode[static_cast<std::size_t>(code)];
    // Splits the 48 codes into 0xB0-0xB2 and 0xDB-0xDF (8 shades and blocks) and 0xB3-0xDA (40
    // line pieces).
    const bool shadeOrBlock = code <= 0xB2 || code >= 0xDB;
    if (shadeOrBlock) {
      EXPECT_TRUE(glyph >= 0x2580 && glyph <= 0x259F);
    } else {
      EXPECT_TRUE(glyph >= 0x2500 && glyph <= 0x257F);
    }
  }
}

// In ASCII a line of the frame is '|', '-' or '=' and every corner, junction
// and crossing a '+'; the shades and blocks are '#'.
TEST(Cp437, BoxDrawingLooksAlikeInAscii) {
  for (int code = 0xB0; code <= 0xDF; ++code) {
    SCOPED_TRACE(code);
    // Later tests override earlier ones: 0xC4 starts as '+' and ends as '-', while 0xC5 matches
    // none and stays '+'.
    char expected = '+';
    if (code <= 0xB2 || code >= 0xDB) expected = '#';
    if (code == 0xB3 || code == 0xBA) expected = '|';  // the single and double vertical lines
    if (code == 0xC4) expected = '-';                  // the single horizontal line
    if (code == 0xCD) expected = '=';                  // the double one
    EXPECT_EQ(kCp437ToAscii[static_cast<std::size_t>(code)], expected);
  }
}

TEST(Cp437, KnownGlyphsAndLookAlikes) {
  struct Case {
    std::uint8_t code;
    char32_t glyph;
    char ascii;
  };
  const Case cases[] = {
      {0x01, U'\u263A', 'o'}, {0x03, U'\u2665', '*'}, {0x1B, U'\u2190', '<'}, {0x7F, U'\u2302', '^'},
      {0x80, U'\u00C7', 'C'}, {0x9B, U'\u00A2', 'c'}, {0xB0, U'\u2591', '#'}, {0xB3, U'\u2502', '|'},
      {0xBA, U'\u2551', '|'}, {0xBB, U'\u2557', '+'}, {0xBC, U'\u255D', '+'}, {0xC4, U'\u2500', '-'},
      {0xC8, U'\u255A', '+'}, {0xC9, U'\u2554', '+'}, {0xCD, U'\u2550', '='}, {0xDA, U'\u250C', '+'},
      {0xDB, U'\u2588', '#'}, {0xE1, U'\u00DF', 'B'}, {0xE3, U'\u03C0', 'p'}, {0xF8, U'\u00B0', 'o'},
      {0xFB, U'\u221A', 'V'}, {0xFE, U'\u25A0', '#'},
      // the accented letters: the letter without its accent
      {0x81, U'\u00FC', 'u'}, {0x82, U'\u00E9', 'e'}, {0x83, U'\u00E2', 'a'}, {0x84, U'\u00E4', 'a'},
      {0x85, U'\u00E0', 'a'}, {0x86, U'\u00E5', 'a'}, {0x87, U'\u00E7', 'c'}, {0x88, U'\u00EA', 'e'},
      {0x89, U'\u00EB', 'e'}, {0x8A, U'\u00E8', 'e'}, {0x8B, U'\u00EF', 'i'}, {0x8C, U'\u00EE', 'i'},
      {0x8D, U'\u00EC', 'i'}, {0x8E, U'\u00C4', 'A'}, {0x8F, U'\u00C5', 'A'}, {0x90, U'\u00C9', 'E'},
      {0x91, U'\u00E6', 'a'}, {0x92, U'\u00C6', 'A'}, {0x93, U'\u00F4', 'o'}, {0x94, U'\u00F6', 'o'},
      {0x95, U'\u00F2', 'o'}, {0x96, U'\u00FB', 'u'}, {0x97, U'\u00F9', 'u'}, {0x98, U'\u00FF', 'y'},
      {0x99, U'\u00D6', 'O'}, {0x9A, U'\u00DC', 'U'}, {0xA0, U'\u00E1', 'a'}, {0xA1, U'\u00ED', 'i'},
      {0xA2, U'\u00F3', 'o'}, {0xA3, U'\u00FA', 'u'}, {0xA4, U'\u00F1', 'n'}, {0xA5, U'\u00D1', 'N'},
      {0xFD, U'\u00B2', '2'},
      // the signs after the accented letters
      {0xA6, U'\u00AA', 'a'}, {0xA7, U'\u00BA', 'o'}, {0xA8, U'\u00BF', '?'}, {0xA9, U'\u2310', '-'},
      {0xAA, U'\u00AC', '-'}, {0xAB, U'\u00BD', '/'}, {0xAC, U'\u00BC', '/'}, {0xAD, U'\u00A1', '!'},
      {0xAE, U'\u00AB', '<'}, {0xAF, U'\u00BB', '>'},
      // the symbols of the control codes: round ones 'o', filled ones '#', the rest '*' or their likeness
      {0x02, U'\u263B', 'o'}, {0x04, U'\u2666', '*'}, {0x05, U'\u2663', '*'}, {0x06, U'\u2660', '*'},
      {0x07, U'\u2022', '*'}, {0x08, U'\u25D8', '#'}, {0x09, U'\u25CB', 'o'}, {0x0A, U'\u25D9', '#'},
      {0x0B, U'\u2642', '*'}, {0x0C, U'\u2640', '*'}, {0x0D, U'\u266A', '*'}, {0x0E, U'\u266B', '*'},
      {0x0F, U'\u263C', '*'}, {0x13, U'\u203C', '!'}, {0x14, U'\u00B6', 'P'}, {0x15, U'\u00A7', 'S'},
      {0x16, U'\u25AC', '-'}, {0x1C, U'\u221F', 'L'},
      // the arrows and triangles point the way their look-alikes do
      {0x10, U'\u25BA', '>'}, {0x11, U'\u25C4', '<'}, {0x12, U'\u2195', '|'}, {0x17, U'\u21A8', '|'},
      {0x18, U'\u2191', '^'}, {0x19, U'\u2193', 'v'}, {0x1A, U'\u2192', '>'}, {0x1D, U'\u2194', '-'},
      {0x1E, U'\u25B2', '^'}, {0x1F, U'\u25BC', 'v'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(kCp437ToUnicode[c.code], c.glyph);
    // The flag picks the form: true gives the glyph's UTF-8 bytes, false the single ASCII
    // character.
    EXPECT_EQ(Cp437Glyph(c.code, true).view(), EncodeUtf8(c.glyph).view());
    EXPECT_EQ(Cp437Glyph(c.code, false).view(), std::string(1, c.ascii));
  }
}

// A glyph that took two columns, or none, would shift the rest of its row.
TEST(Cp437, EveryGlyphIsOneColumnWide) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  // wcwidth depends on LC_CTYPE, so a UTF-8 locale is needed. A failed setlocale changes nothing,
  // so skipping here leaves nothing to restore.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int code = 1; code < 255; ++code) {
    if (code == ' ') continue;
    // EXPECT rather than ASSERT keeps the loop going after a failure, so the locale is still
    // restored below.
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(kCp437ToUnicode[static_cast<std::size_t>(code)])), 1) << code;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

// Covers the edges where the length changes: U+0080 and U+07FF are the first and last two-byte
// codes, U+0800 the first of three, U+10000 the first of four and U+10FFFF the last. For example,
// U+00E9 splits into 00011 and 101001, giving C3 A9.
TEST(Utf8, EncodesEachLength) {
  struct Case {
    char32_t code;
    std::string_view bytes;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'\u0080', "\xC2\x80"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u2500', "\xE2\x94\x80"},
      {U'\uFFFD', "\xEF\xBF\xBD"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeUtf8(c.code).view(), c.bytes) << static_cast<std::uint32_t>(c.code);
}

}  // namespace
}  // namespace kestrova::console::host
