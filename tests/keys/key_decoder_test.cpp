#include "console/host/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/host/cp437.h"
#include "console/host/key_sequences.h"

namespace kestrova::console {

void PrintTo(const Key& key, std::ostream* out) {
  switch (key.kind) {
    case Key::Kind::kChar:
      *out << "Char(" << int{key.code} << ")";
      break;
    case Key::Kind::kScan:
      *out << "Scan(" << int{key.code} << ")";
      break;
    case Key::Kind::kBreak:
      *out << "Break";
      break;
    case Key::Kind::kUnlisted:
      *out << "Unlisted";
      break;
  }
}

namespace host {
namespace {

using namespace std::literals;
using Keys = std::vector<Key>;

constexpr Key Ch(int code) { return Key::Char(static_cast<std::uint8_t>(code)); }
constexpr Key Sc(int code) { return Key::Scan(static_cast<std::uint8_t>(code)); }
constexpr Key kBrk = Key::Break();
constexpr Key kNo = Key::Unlisted();

Keys Take(std::deque<Key>& keys) {
  Keys taken(keys.begin(), keys.end());
  keys.clear();
  return taken;
}

// Feeds `bytes` in pieces of `piece` bytes (0: all at once), then lets the
// wait for more run out if the decoder is left waiting.
Keys Decode(std::string_view bytes, std::size_t piece = 0, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  std::deque<Key> keys;
  if (piece == 0) piece = bytes.size() + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) decoder.Feed(bytes.substr(at, piece), keys);
  if (decoder.pending()) decoder.Timeout(keys);
  EXPECT_FALSE(decoder.pending());
  return Take(keys);
}

struct Case {
  std::string_view bytes;
  Keys keys;
};

// Every case is checked fed whole and fed one byte at a time.
void ExpectDecodes(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Decode(c.bytes, 0, utf8), c.keys);
    EXPECT_EQ(Decode(c.bytes, 1, utf8), c.keys);
  }
}

const std::vector<Case>& SequenceCases() {
  static const std::vector<Case> cases = {
      // xterm cursor keys, normal and application mode, and their modifiers
      {"\x1b[A", {Sc(scan::kUp)}},
      {"\x1bOB", {Sc(scan::kDown)}},
      {"\x1b[C", {Sc(scan::kRight)}},
      {"\x1bOD", {Sc(scan::kLeft)}},
      {"\x1b[H", {Sc(scan::kHome)}},
      {"\x1bOF", {Sc(scan::kEnd)}},
      {"\x1b[1;5D", {Sc(scan::kCtrlLeft)}},
      {"\x1b[1;5C", {Sc(scan::kCtrlRight)}},
      {"\x1b[1;5H", {Sc(scan::kCtrlHome)}},
      {"\x1b[1;5F", {Sc(scan::kCtrlEnd)}},
      {"\x1b[5;5~", {Sc(scan::kCtrlPgUp)}},
      {"\x1b[6;5~", {Sc(scan::kCtrlPgDn)}},
      {"\x1b[1;6D", {Sc(scan::kCtrlLeft)}},  // Ctrl-Shift: Ctrl wins, as on a PC
      {"\x1b[1;5A", {kNo}},                   // Ctrl-Up
      {"\x1b[1;2A", {Sc(scan::kUp)}},         // Shift-Up: Up, as on a PC
      {"\x1b[1;3D", {kNo}},                   // Alt-Left
      {"\x1b[3;5~", {kNo}},                   // Ctrl-Del
      {"\x1b[Z", {Sc(scan::kShiftTab)}},
      // function keys alone and with Shift, Ctrl, Alt (Meta counts as Alt;
      // lock states do not count; Super makes a key of no scan code)
      {"\x1bOP", {Sc(scan::kF1)}},
      {"\x1bOS", {Sc(62)}},
      {"\x1b[1;2P", {Sc(scan::kShiftF1)}},
      {"\x1b[1;5Q", {Sc(scan::kCtrlF1 + 1)}},
      {"\x1b[1;3R", {Sc(scan::kAltF1 + 2)}},
      {"\x1b[1;9P", {Sc(scan::kAltF1)}},
      {"\x1b[1;65P", {Sc(scan::kF1)}},
      {"\x1b[1;17P", {kNo}},
      {"\x1bO2P", {Sc(scan::kShiftF1)}},
      {"\x1b[15~", {Sc(63)}},
      {"\x1b[15;5~", {Sc(scan::kCtrlF1 + 4)}},
      {"\x1b[21;2~", {Sc(scan::kShiftF1 + 9)}},
      {"\x1b[23~", {Sc(scan::kF11)}},
      {"\x1b[24;2~", {Sc(scan::kShiftF12)}},
      {"\x1b[23;5~", {Sc(scan::kCtrlF11)}},
      {"\x1b[24;3~", {Sc(scan::kAltF12)}},
      // VT220 editing and function keys
      {"\x1b[1~", {Sc(scan::kHome)}},
      {"\x1b[2~", {Sc(scan::kIns)}},
      {"\x1b[3~", {Sc(scan::kDel)}},
      {"\x1b[4~", {Sc(scan::kEnd)}},
      {"\x1b[5~", {Sc(scan::kPgUp)}},
      {"\x1b[6~", {Sc(scan::kPgDn)}},
      {"\x1b[11~", {Sc(scan::kF1)}},
      {"\x1b[13~", {Sc(61)}},
      {"\x1b[17~", {Sc(64)}},
      {"\x1b[21~", {Sc(scan::kF10)}},
      // rxvt
      {"\x1b[7~", {Sc(scan::kHome)}},
      {"\x1b[8~", {Sc(scan::kEnd)}},
      {"\x1b[a", {Sc(scan::kUp)}},
      {"\x1bOd", {Sc(scan::kCtrlLeft)}},
      {"\x1bOc", {Sc(scan::kCtrlRight)}},
      {"\x1bOa", {kNo}},
      {"\x1b[5^", {Sc(scan::kCtrlPgUp)}},
      {"\x1b[6^", {Sc(scan::kCtrlPgDn)}},
      {"\x1b[7^", {Sc(scan::kCtrlHome)}},
      {"\x1b[8^", {Sc(scan::kCtrlEnd)}},
      {"\x1b[8@", {Sc(scan::kCtrlEnd)}},
      {"\x1b[2$", {Sc(scan::kIns)}},
      {"\x1b[11^", {Sc(scan::kCtrlF1)}},
      {"\x1b[24^", {Sc(scan::kCtrlF12)}},
      {"\x1b[23$", {Sc(scan::kShiftF11)}},
      {"\x1b[25~", {Sc(scan::kShiftF1 + 2)}},
      {"\x1b[34~", {Sc(scan::kShiftF1 + 9)}},
      {"\x1b[34^", {Sc(scan::kCtrlF1 + 9)}},
      // the Linux console
      {"\x1b[[A", {Sc(scan::kF1)}},
      {"\x1b[[E", {Sc(63)}},
      {"\x1b[[F", {kNo}},
      // Pause/Break is Ctrl-Break, Print Screen with Ctrl is Ctrl-PrtSc
      {"\x1b[P", {kBrk}},
      {"\x1b[57362u", {kBrk}},
      {"\x1b[57362;5u", {kBrk}},
      {"\x1b[57362;5:1u", {kBrk}},
      {"\x1b[57362;5:3u", {}},  // the key's release
      {"\x1b[57361;5u", {Sc(scan::kCtrlPrtSc)}},
      {"\x1b[57361u", {kNo}},
      // Alt with a key: Esc and that key
      {"\x1b" "a", {Sc(30)}},
      {"\x1b" "A", {Sc(30)}},
      {"\x1bx", {Sc(45)}},
      {"\x1bq", {Sc(16)}},
      {"\x1bm", {Sc(50)}},
      {"\x1bz", {Sc(44)}},
      {"\x1b" "1", {Sc(scan::kAlt1)}},
      {"\x1b" "9", {Sc(128)}},
      {"\x1b" "0", {Sc(129)}},
      {"\x1b-", {Sc(scan::kAltMinus)}},
      {"\x1b=", {Sc(scan::kAltEquals)}},
      {"\x1b\r", {kNo}},    // Alt-Enter
      {"\x1b\x7f", {kNo}},  // Alt-Backspace
      {"\x1b\t", {kNo}},
      {"\x1b!", {kNo}},
      {"\x1b\xc3\xa9", {kNo}},  // Alt-é
      // Esc Esc: Alt with a sequence's key, else the Esc key and the rest
      {"\x1b\x1b[11~", {Sc(scan::kAltF1)}},
      {"\x1b\x1bOQ", {Sc(scan::kAltF1 + 1)}},
      {"\x1b\x1b[A", {kNo}},
      {"\x1b\x1b" "a", {Ch(27), Sc(30)}},
      {"\x1b\x1b\x1b[D", {Ch(27), kNo}},
      // sequences of no key we know are swallowed whole
      {"\x1b[?1;2c", {kNo}},
      {"\x1b[38;5;1m", {kNo}},
      {"\x1b[27;5;13~", {kNo}},
      {"\x1b[1;5X" "ab", {kNo, Ch('a'), Ch('b')}},
      {"\x1b[99~", {kNo}},
      {"\x1b[0;5A", {kNo}},
      {"\x1b[5;0~", {kNo}},
      {"\x1b[1 q", {kNo}},
      {"\x1bOz", {kNo}},
      {"\x1bO5z", {kNo}},
      {"\x1b[200;5~", {kNo}},
      {"\x1b[@" "a", {kNo, Ch('a')}},  // the lowest final byte ends it
      // a byte that cannot continue a sequence ends it and counts by itself
      {"\x1b[12\rx", {kNo, Ch(13), Ch('x')}},
      {"\x1b[1\x1b[A", {kNo, Sc(scan::kUp)}},
      {"\x1bO\r", {Sc(24), Ch(13)}},
      {"\x1b[[\x03", {kNo, Ch(3)}},
      {"\x1b[\xc3\xa9", {kNo, Ch(130)}},
  };
  return cases;
}

TEST(KeyDecoder, DecodesSequencesWholeAndByteByByte) { ExpectDecodes(SequenceCases()); }

// A stream of every case that needs no wait, cut into pieces of every size,
// gives the keys of all cases in order.
TEST(KeyDecoder, GivesTheSameKeysHoweverTheBytesAreSplit) {
  std::string stream;
  Keys expected;
  for (const Case& c : SequenceCases()) {
    KeyDecoder decoder(true);
    std::deque<Key> keys;
    decoder.Feed(c.bytes, keys);
    if (decoder.pending()) continue;
    stream += c.bytes;
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  for (std::size_t piece = 1; piece <= 13; ++piece) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(Decode(stream, piece), expected);
  }
}

// The table's entries that the cases above leave out, each with the key a
// PC gives for what the terminal's key stands for, its scan code written out
// (F1 59 to F10 68, Shift-F1 84, Ctrl-F1 94, F11 133, F12 134, Shift-F12
// 136, Ctrl-F11 137, Ctrl-F12 138; Home 71, Up 72, Left 75, Right 77, End
// 79, Down 80; Ctrl-PgUp 132, Ctrl-PgDn 118, Ctrl-Home 119). Shift with a
// cursor or editing key is the plain key; a key the PC reports with no scan
// code (Ctrl with the arrows other than Left and Right, Ctrl with Ins and Del
// unless listed) is an unlisted key.
const std::vector<Case>& RestOfTheTableCases() {
  static const std::vector<Case> cases = {
      // xterm
      {"\x1b[B", {Sc(80)}}, {"\x1b[D", {Sc(75)}}, {"\x1b[F", {Sc(79)}},
      {"\x1bOA", {Sc(72)}}, {"\x1bOC", {Sc(77)}}, {"\x1bOH", {Sc(71)}},
      {"\x1bOQ", {Sc(60)}}, {"\x1bOR", {Sc(61)}},
      // VT220 F2, F4, F7 to F9, F12
      {"\x1b[12~", {Sc(60)}}, {"\x1b[14~", {Sc(62)}}, {"\x1b[18~", {Sc(65)}},
      {"\x1b[19~", {Sc(66)}}, {"\x1b[20~", {Sc(67)}}, {"\x1b[24~", {Sc(134)}},
      // F14 to F19: rxvt's Shift-F4 to Shift-F9
      {"\x1b[26~", {Sc(87)}}, {"\x1b[28~", {Sc(88)}}, {"\x1b[29~", {Sc(89)}},
      {"\x1b[31~", {Sc(90)}}, {"\x1b[32~", {Sc(91)}}, {"\x1b[33~", {Sc(92)}},
      // rxvt: Shift-Down, Shift-Right, Shift-Left (the plain keys, as a PC
      // gives them), Ctrl-Down
      {"\x1b[b", {Sc(80)}}, {"\x1b[c", {Sc(77)}}, {"\x1b[d", {Sc(75)}}, {"\x1bOb", {kNo}},
      // rxvt with Shift ($): Del 83, PgUp 73, PgDn 81, Home, End; Shift-F12
      {"\x1b[3$", {Sc(83)}}, {"\x1b[5$", {Sc(73)}}, {"\x1b[6$", {Sc(81)}},
      {"\x1b[7$", {Sc(71)}}, {"\x1b[8$", {Sc(79)}}, {"\x1b[24$", {Sc(136)}},
      // the keypad in application mode: digits, '.', Enter, '+', '-', '*', '/', '='
      {"\x1bOp", {Ch('0')}}, {"\x1bOq", {Ch('1')}}, {"\x1bOr", {Ch('2')}}, {"\x1bOs", {Ch('3')}},
      {"\x1bOt", {Ch('4')}}, {"\x1bOu", {Ch('5')}}, {"\x1bOv", {Ch('6')}}, {"\x1bOw", {Ch('7')}},
      {"\x1bOx", {Ch('8')}}, {"\x1bOy", {Ch('9')}}, {"\x1bOn", {Ch('.')}}, {"\x1bOM", {Ch(13)}},
      {"\x1bOk", {Ch('+')}}, {"\x1bOm", {Ch('-')}}, {"\x1bOj", {Ch('*')}}, {"\x1bOo", {Ch('/')}},
      {"\x1bOX", {Ch('=')}},
      // the kitty keyboard protocol's keypad: 57399 to 57408 the digits, then
      // '.', '/', '*', '-', '+', Enter, '='; 57417 on, with Num Lock off: Left,
      // Right, Up 72, Down, PgUp, PgDn, Home, End, Ins 82, Del
      {"\x1b[57399u", {Ch('0')}}, {"\x1b[57400u", {Ch('1')}}, {"\x1b[57401u", {Ch('2')}},
      {"\x1b[57402u", {Ch('3')}}, {"\x1b[57403u", {Ch('4')}}, {"\x1b[57404u", {Ch('5')}},
      {"\x1b[57405u", {Ch('6')}}, {"\x1b[57406u", {Ch('7')}}, {"\x1b[57407u", {Ch('8')}},
      {"\x1b[57408u", {Ch('9')}}, {"\x1b[57409u", {Ch('.')}}, {"\x1b[57410u", {Ch('/')}},
      {"\x1b[57411u", {Ch('*')}}, {"\x1b[57412u", {Ch('-')}}, {"\x1b[57413u", {Ch('+')}},
      {"\x1b[57414u", {Ch(13)}}, {"\x1b[57415u", {Ch('=')}},
      {"\x1b[57417u", {Sc(75)}}, {"\x1b[57418u", {Sc(77)}}, {"\x1b[57419u", {Sc(72)}},
      {"\x1b[57420u", {Sc(80)}}, {"\x1b[57421u", {Sc(73)}}, {"\x1b[57422u", {Sc(81)}},
      {"\x1b[57423u", {Sc(71)}}, {"\x1b[57424u", {Sc(79)}}, {"\x1b[57425u", {Sc(82)}},
      {"\x1b[57426u", {Sc(83)}},
      // rxvt with Ctrl (^): Ins, Del, F2 to F11
      {"\x1b[2^", {kNo}}, {"\x1b[3^", {kNo}},
      {"\x1b[12^", {Sc(95)}}, {"\x1b[13^", {Sc(96)}}, {"\x1b[14^", {Sc(97)}},
      {"\x1b[15^", {Sc(98)}}, {"\x1b[17^", {Sc(99)}}, {"\x1b[18^", {Sc(100)}},
      {"\x1b[19^", {Sc(101)}}, {"\x1b[20^", {Sc(102)}}, {"\x1b[21^", {Sc(103)}},
      {"\x1b[23^", {Sc(137)}},
      // rxvt with Ctrl and Shift: F3 to F9 (^ on F13 to F19), Ins, Del,
      // PgUp, PgDn, Home, F11, F12 (@); Ctrl wins, as on a PC
      {"\x1b[25^", {Sc(96)}}, {"\x1b[26^", {Sc(97)}}, {"\x1b[28^", {Sc(98)}},
      {"\x1b[29^", {Sc(99)}}, {"\x1b[31^", {Sc(100)}}, {"\x1b[32^", {Sc(101)}},
      {"\x1b[33^", {Sc(102)}},
      {"\x1b[2@", {kNo}}, {"\x1b[3@", {kNo}}, {"\x1b[5@", {Sc(132)}},
      {"\x1b[6@", {Sc(118)}}, {"\x1b[7@", {Sc(119)}}, {"\x1b[23@", {Sc(137)}},
      {"\x1b[24@", {Sc(138)}},
      // the Linux console's F2 to F4
      {"\x1b[[B", {Sc(60)}}, {"\x1b[[C", {Sc(61)}}, {"\x1b[[D", {Sc(62)}},
      // a bracketed paste's start and end alone give no key
      {"\x1b[200~", {}}, {"\x1b[201~", {}},
  };
  return cases;
}

TEST(KeyDecoder, DecodesTheRestOfTheTable) { ExpectDecodes(RestOfTheTableCases()); }

// Every sequence of the key table has a hand-written case above, so that no
// entry's key goes unchecked.
TEST(KeyDecoder, EveryTableEntryHasAHandWrittenCase) {
  for (const KeySequence& sequence : KeySequenceTable()) {
    const auto listed = [&](const std::vector<Case>& cases) {
      return std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.bytes == sequence.bytes; });
    };
    EXPECT_TRUE(listed(SequenceCases()) || listed(RestOfTheTableCases()))
        << testing::PrintToString(std::string(sequence.bytes));
  }
}

// Alt with a letter is the PC's scan code of that letter's key, in either case.
TEST(KeyDecoder, AltWithEveryLetterGivesItsKeysScanCode) {
  constexpr int kPcScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};  // A to Z
  for (int i = 0; i < 26; ++i) {
    for (const char letter : {static_cast<char>('a' + i), static_cast<char>('A' + i)}) {
      SCOPED_TRACE(letter);
      EXPECT_EQ(Decode(std::string("\x1b") + letter), Keys{Sc(kPcScanCodes[i])});
    }
  }
}

TEST(KeyDecoder, EachAsciiByteAloneIsItsKey) {
  for (bool utf8 : {true, false}) {
    for (int byte = 0; byte < 0x80; ++byte) {
      SCOPED_TRACE(byte);
      Key expected = Ch(byte);
      if (byte == 0) expected = Sc(scan::kCtrl2);
      if (byte == 127) expected = Ch(8);  // Backspace, as 8 is
      EXPECT_EQ(Decode(std::string(1, static_cast<char>(byte)), 0, utf8), Keys{expected});
    }
  }
}

TEST(KeyDecoder, WaitsAfterEscUntilTheWaitRunsOut) {
  struct WaitCase {
    std::string_view bytes;
    Keys at_timeout;
  };
  const WaitCase cases[] = {
      {"\x1b", {Ch(27)}},
      {"\x1b\x1b", {Ch(27), Ch(27)}},
      {"\x1b[", {kNo}},  // Alt-[ has no scan code
      {"\x1bO", {Sc(24)}},  // Alt-O
      {"\x1b[1;5", {kNo}},
      {"\x1b[[", {kNo}},
      {"\x1b\x1b[", {Ch(27), kNo}},
      {"\x1b\x1bO", {Ch(27), Sc(24)}},
      {"\x1bO5", {kNo}},
      {"\xe2\x94", {}},  // half a character is dropped
      {"\x1b[200~\x1b", {}},  // Esc inside a paste is not typed
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    KeyDecoder decoder(true);
    std::deque<Key> keys;
    for (char byte : c.bytes) decoder.Feed({&byte, 1}, keys);
    EXPECT_TRUE(decoder.pending());
    EXPECT_TRUE(keys.empty());
    decoder.Timeout(keys);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(Take(keys), c.at_timeout);
    // What comes after the wait starts afresh.
    decoder.Feed("[A", keys);
    EXPECT_EQ(Take(keys), (Keys{Ch('['), Ch('A')}));
  }
}

TEST(KeyDecoder, IsPendingOnlyInsideAnUnfinishedSequence) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  EXPECT_FALSE(decoder.pending());
  decoder.Feed("a\x1b[1;5", keys);
  EXPECT_TRUE(decoder.pending());
  decoder.Feed("D", keys);
  EXPECT_FALSE(decoder.pending());
  decoder.Feed("\xc3", keys);
  EXPECT_TRUE(decoder.pending());
  decoder.Feed("\xa9", keys);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(Take(keys), (Keys{Ch('a'), Sc(scan::kCtrlLeft), Ch(130)}));
}

TEST(KeyDecoder, SwallowsASequenceTooLongToKeep) {
  const std::string sequence = "\x1b[" + std::string(200, '1') + ";2";
  EXPECT_EQ(Decode(sequence + "mx"), (Keys{kNo, Ch('x')}));
  EXPECT_EQ(Decode(sequence + "\rx", 1), (Keys{kNo, Ch(13), Ch('x')}));
  EXPECT_EQ(Decode(sequence), Keys{kNo});  // ended by the wait
}

TEST(KeyDecoder, TypesUtf8AsCodePage437) {
  ExpectDecodes({
      {"\xc3\xa9", {Ch(130)}},               // é
      {"\xc3\x87\xc3\xbc", {Ch(128), Ch(129)}},  // Çü
      {"\xe2\x94\x80", {Ch(196)}},           // ─
      {"\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97", {Ch(201), Ch(205), Ch(187)}},  // ╔═╗
      {"\xe2\x96\x88", {Ch(219)}},           // █
      {"\xc3\x9f", {Ch(225)}},               // ß
      {"\xc2\xbd", {Ch(171)}},               // ½
      {"\xc2\xa0", {Ch(255)}},               // no-break space
      {"\xe2\x8c\x82", {Ch(127)}},           // ⌂
      {"a\xe2\x82\xac" "b", {Ch('a'), Ch('b')}},  // € is not in the code page
      {"\xf0\x9f\x98\x80", {}},              // nor is an emoji
      {"\xe2\x98\xba\xe2\x99\xa5", {}},      // ☺♥: glyphs of control codes are not typed
      {"\xc2\x85", {}},                      // a C1 control
  });
}

TEST(KeyDecoder, DropsMalformedUtf8) {
  ExpectDecodes({
      {"\xc3" "a", {Ch('a')}},              // lead byte without its continuation
      {"\xa9" "a", {Ch('a')}},              // stray continuation byte
      {"\xc0\xaf\xc1\xbf", {}},             // overlong forms
      {"\xe0\x80\xaf", {}},                 // overlong three-byte form
      {"\xed\xa0\x80", {}},                 // a surrogate
      {"\xf4\x90\x80\x80", {}},             // past U+10FFFF
      {"\xf8\x88\x80\x80\x80\xff\xfe", {}},  // bytes that never occur
      {"\xe2\x94\x1b[A", {Sc(scan::kUp)}},  // cut short by a sequence
      {"\xe2\xc3\xa9", {Ch(130)}},          // cut short by another character
      {"\xcf\xc0", {}},                     // past the continuations' range: not U+03C0
  });
}

// Every glyph from code 127 up comes back as its code when typed in UTF-8.
TEST(KeyDecoder, TypesEveryCodePageGlyph) {
  for (int code = 127; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char32_t glyph = code == 255 ? U'\u00A0' : kCp437ToUnicode[static_cast<std::size_t>(code)];
    EXPECT_EQ(Decode(EncodeUtf8(glyph).view()), Keys{Ch(code)});
  }
}

TEST(KeyDecoder, MapsLatin1ToCodePage437) {
  ExpectDecodes(
      {
          {"\xe9", {Ch(130)}},  // é
          {"\xfc", {Ch(129)}},  // ü
          {"\xc7", {Ch(128)}},  // Ç
          {"\xdf", {Ch(225)}},  // ß
          {"\xb0", {Ch(248)}},  // °
          {"\xa0", {Ch(255)}},
          {"\xa4\xc3\xa9", {}},  // ¤ Ã ©: not in the code page (and not UTF-8 here)
          {"\x80\x9f", {}},      // C1 controls
          {"\x1b\xe9", {kNo}},   // Alt-é
          {"\x1b[\xe9", {kNo, Ch(130)}},
      },
      false);
  for (int byte = 0x80; byte < 0x100; ++byte) {
    SCOPED_TRACE(byte);
    const Keys keys = Decode(std::string(1, static_cast<char>(byte)), 0, false);
    if (keys.empty()) continue;
    ASSERT_EQ(keys.size(), 1u);
    ASSERT_EQ(keys[0].kind, Key::Kind::kChar);
    const char32_t glyph = keys[0].code == 255 ? U'\u00A0' : kCp437ToUnicode[keys[0].code];
    EXPECT_EQ(glyph, static_cast<char32_t>(byte));
  }
}

TEST(KeyDecoder, TypesABracketedPaste) {
  ExpectDecodes({
      {"\x1b[200~12,5\r\x1b[201~", {Ch('1'), Ch('2'), Ch(','), Ch('5'), Ch(13)}},
      // a paste that begins with LF after one that ended with CR: two line ends
      {"\x1b[200~a\r\x1b[201~\x1b[200~\nb\x1b[201~", {Ch('a'), Ch(13), Ch(13), Ch('b')}},
      {"\x1b[200~a\r\nb\nc\r\rd\x1b[201~",
       {Ch('a'), Ch(13), Ch('b'), Ch(13), Ch('c'), Ch(13), Ch(13), Ch('d')}},
      // only characters, Tab and Enter are typed; the rest is dropped
      {"\x1b[200~a\x03\x7f\x08\t\x00\x1b[A\x1b[P\xc3\xa9\x1b[201~"sv,
       {Ch('a'), Ch(9), Ch(130)}},
      // after the paste, keys are keys again
      {"\x1b[200~x\x1b[201~\x03\n\x1b[A", {Ch('x'), Ch(3), Ch(10), Sc(scan::kUp)}},
      {"\x1b[201~\x03", {Ch(3)}},
  });
}


// The keypad in application mode types what the main keyboard's keys type;
// with Shift (Num Lock on) a digit is the cursor or editing key printed on it.
TEST(KeyDecoder, TypesTheKeypadAsThePcDoes) {
  ExpectDecodes({
      {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
       {Ch('0'), Ch('1'), Ch('2'), Ch('3'), Ch('4'), Ch('5'), Ch('6'), Ch('7'), Ch('8'), Ch('9')}},
      {"\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo\x1bOX", {Ch('.'), Ch('+'), Ch('-'), Ch('*'), Ch('/'), Ch('=')}},
      {"\x1bOM", {Ch(13)}},
      // with modifiers: ESC O m X, ESC O 1 ; m X, and ESC [ 1 ; m X
      {"\x1bO2M", {Ch(13)}},
      {"\x1bO1;2M", {Ch(13)}},
      {"\x1b[1;2M", {Ch(13)}},
      {"\x1bO5M", {Ch(10)}},  // Ctrl-Enter is the line feed
      {"\x1bO1;5M", {Ch(10)}},
      {"\x1b[1;5M", {Ch(10)}},
      {"\x1bO3M", {kNo}},  // Alt-Enter
      {"\x1bO2q", {Sc(scan::kEnd)}},
      {"\x1bO1;2w", {Sc(scan::kHome)}},
      {"\x1bO2p", {Sc(scan::kIns)}},
      {"\x1bO2n", {Sc(scan::kDel)}},
      {"\x1bO2u", {kNo}},  // Shift-5 has no key of its own
      {"\x1bO5t", {Sc(scan::kCtrlLeft)}},
      {"\x1bO1;5s", {Sc(scan::kCtrlPgDn)}},
      {"\x1bO5x", {kNo}},  // Ctrl-Up
      {"\x1bO3q", {kNo}},  // Alt with a keypad digit makes up a code from several
      {"\x1bO2k", {Ch('+')}},
      {"\x1bO5k", {kNo}},
      {"\x1bO3X", {Sc(scan::kAltEquals)}},
      {"\x1b[1;3X", {Sc(scan::kAltEquals)}},
      {"\x1bO1;", {kNo}},  // cut short by the wait
      // the kitty keyboard protocol
      {"\x1b[57399u\x1b[57408u\x1b[57409u\x1b[57414u", {Ch('0'), Ch('9'), Ch('.'), Ch(13)}},
      {"\x1b[57410u\x1b[57411u\x1b[57412u\x1b[57413u\x1b[57415u", {Ch('/'), Ch('*'), Ch('-'), Ch('+'), Ch('=')}},
      {"\x1b[57400;2u\x1b[57414;5u", {Sc(scan::kEnd), Ch(10)}},
      {"\x1b[57417u\x1b[57426u\x1b[57423;5u", {Sc(scan::kLeft), Sc(scan::kDel), Sc(scan::kCtrlHome)}},
      {"\x1b[57427u", {kNo}},  // the 5 with Num Lock off
  });
}

// Shift with a cursor or editing key gives the plain key; Shift-Tab and
// Shift with a function key keep codes of their own.
TEST(KeyDecoder, ShiftWithCursorAndEditingKeysGivesThePlainKey) {
  ExpectDecodes({
      {"\x1b[1;2D", {Sc(scan::kLeft)}},
      {"\x1b[1;2C", {Sc(scan::kRight)}},
      {"\x1b[1;2H", {Sc(scan::kHome)}},
      {"\x1b[1;2F", {Sc(scan::kEnd)}},
      {"\x1b[2;2~", {Sc(scan::kIns)}},
      {"\x1b[3;2~", {Sc(scan::kDel)}},
      {"\x1b[1;2B", {Sc(scan::kDown)}},
      {"\x1b[5;2~", {Sc(scan::kPgUp)}},
      {"\x1b[6;2~", {Sc(scan::kPgDn)}},
      {"\x1b[1;2~", {Sc(scan::kHome)}},
      {"\x1b[4;2~", {Sc(scan::kEnd)}},
      {"\x1bO2D", {Sc(scan::kLeft)}},
      // rxvt
      {"\x1b[d\x1b[c\x1b[b", {Sc(scan::kLeft), Sc(scan::kRight), Sc(scan::kDown)}},
      {"\x1b[7$\x1b[8$\x1b[3$\x1b[5$\x1b[6$", {Sc(scan::kHome), Sc(scan::kEnd), Sc(scan::kDel), Sc(scan::kPgUp), Sc(scan::kPgDn)}},
      // Ctrl-Shift is Ctrl; Shift-Tab and Shift-F1 to Shift-F12 are their own
      {"\x1b[1;6H", {Sc(scan::kCtrlHome)}},
      {"\x1b[Z", {Sc(scan::kShiftTab)}},
      {"\x1b[1;2P\x1b[1;2S", {Sc(84), Sc(87)}},
      {"\x1b[15;2~\x1b[21;2~\x1b[23;2~\x1b[24;2~", {Sc(88), Sc(93), Sc(135), Sc(136)}},
  });
}

TEST(KeyDecoder, APasteEndsWhenInputPauses) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  EXPECT_EQ(decoder.quietLimit(), std::nullopt);
  decoder.Feed("\x1b[200~a\x03", keys);
  EXPECT_EQ(decoder.quietLimit(), 100ms);
  decoder.Quiet(99ms, keys);
  decoder.Feed("b\x7f", keys);  // still inside the paste
  EXPECT_EQ(Take(keys), (Keys{Ch('a'), Ch('b')}));
  decoder.Quiet(100ms, keys);
  EXPECT_EQ(decoder.quietLimit(), std::nullopt);
  decoder.Feed("\x7f\x03\x1b[A", keys);
  EXPECT_EQ(Take(keys), (Keys{Ch(8), Ch(3), Sc(scan::kUp)}));
  // A late end marker changes nothing.
  decoder.Feed("\x1b[201~\x03", keys);
  EXPECT_EQ(Take(keys), Keys{Ch(3)});
}

TEST(KeyDecoder, AnEscInsideAPasteThatPausesIsDropped) {
  KeyDecoder decoder(true, 500ms);
  std::deque<Key> keys;
  decoder.Feed("\x1b[200~x\x1b", keys);
  EXPECT_EQ(decoder.quietLimit(), 100ms);
  decoder.Quiet(100ms, keys);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.quietLimit(), std::nullopt);
  decoder.Feed("\x03", keys);
  EXPECT_EQ(Take(keys), (Keys{Ch('x'), Ch(3)}));
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceAsLongAsItIsTold) {
  for (const auto wait : {0ms, 25ms, 300ms, 5000ms}) {
    SCOPED_TRACE(wait.count());
    KeyDecoder decoder(true, wait);
    std::deque<Key> keys;
    decoder.Feed("\x1b", keys);
    EXPECT_EQ(decoder.quietLimit(), wait);
    if (wait > 0ms) {
      decoder.Quiet(wait - 1ms, keys);
      EXPECT_TRUE(decoder.pending());
      decoder.Feed("[D", keys);  // the rest, slow but in time
      EXPECT_EQ(Take(keys), Keys{Sc(scan::kLeft)});
      decoder.Feed("\x1b", keys);
    }
    decoder.Quiet(wait, keys);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(Take(keys), Keys{Ch(27)});
  }
  EXPECT_EQ(KeyDecoder(true, 9000ms).escWait(), 5000ms);
}

TEST(KeyDecoder, ReadsTheEscWaitFromEscdelay) {
  const struct {
    const char* value;
    std::chrono::milliseconds wait;
  } cases[] = {
      {nullptr, 25ms}, {"", 25ms},       {"100", 100ms},  {"0", 0ms},     {"1", 1ms},
      {"5000", 5000ms}, {"5001", 5000ms}, {"99999999999999999999999", 5000ms},
      {"-5", 25ms},    {"12ms", 25ms},   {" 30", 25ms},   {"3.5", 25ms},  {"abc", 25ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(EscWaitFor(c.value), c.wait);
  }
}

}  // namespace
}  // namespace host
}  // namespace kestrova::console
