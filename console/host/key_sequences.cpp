#include "console/host/key_sequences.h"

#include <algorithm>

namespace kestrova::console::host {
namespace {

constexpr Key kNo = Key::Unlisted();

constexpr Key S(std::uint8_t code) noexcept { return Key::Scan(code); }

constexpr PcKey FunctionKey(int number) noexcept {
  if (number == 11) return {S(scan::kF11), S(scan::kShiftF11), S(scan::kCtrlF11), S(scan::kAltF11)};
  if (number == 12) return {S(scan::kF12), S(scan::kShiftF12), S(scan::kCtrlF12), S(scan::kAltF12)};
  const auto offset = static_cast<std::uint8_t>(number - 1);
  return {S(static_cast<std::uint8_t>(scan::kF1 + offset)), S(static_cast<std::uint8_t>(scan::kShiftF1 + offset)),
          S(static_cast<std::uint8_t>(scan::kCtrlF1 + offset)), S(static_cast<std::uint8_t>(scan::kAltF1 + offset))};
}

constexpr PcKey kF1 = FunctionKey(1), kF2 = FunctionKey(2), kF3 = FunctionKey(3), kF4 = FunctionKey(4);
constexpr PcKey kF5 = FunctionKey(5), kF6 = FunctionKey(6), kF7 = FunctionKey(7), kF8 = FunctionKey(8);
constexpr PcKey kF9 = FunctionKey(9), kF10 = FunctionKey(10), kF11 = FunctionKey(11), kF12 = FunctionKey(12);

// Shift with a cursor or editing key gives the plain key, as on a PC.
constexpr PcKey kHome{S(scan::kHome), S(scan::kHome), S(scan::kCtrlHome), kNo};
constexpr PcKey kUp{S(scan::kUp), S(scan::kUp), kNo, kNo};
constexpr PcKey kPgUp{S(scan::kPgUp), S(scan::kPgUp), S(scan::kCtrlPgUp), kNo};
constexpr PcKey kLeft{S(scan::kLeft), S(scan::kLeft), S(scan::kCtrlLeft), kNo};
constexpr PcKey kRight{S(scan::kRight), S(scan::kRight), S(scan::kCtrlRight), kNo};
constexpr PcKey kEnd{S(scan::kEnd), S(scan::kEnd), S(scan::kCtrlEnd), kNo};
constexpr PcKey kDown{S(scan::kDown), S(scan::kDown), kNo, kNo};
constexpr PcKey kPgDn{S(scan::kPgDn), S(scan::kPgDn), S(scan::kCtrlPgDn), kNo};
constexpr PcKey kIns{S(scan::kIns), S(scan::kIns), kNo, kNo};
constexpr PcKey kDel{S(scan::kDel), S(scan::kDel), kNo, kNo};
constexpr PcKey kTab{Key::Char(9), S(scan::kShiftTab), kNo, kNo};
// Pause/Break: Ctrl-Break on a PC; a terminal's Pause key is the one key
// left that can stand for it, whatever modifiers are held.
constexpr PcKey kPause{Key::Break(), Key::Break(), Key::Break(), Key::Break()};
constexpr PcKey kPrintScreen{kNo, kNo, S(scan::kCtrlPrtSc), kNo};
constexpr PcKey kNoKey{kNo, kNo, kNo, kNo};

// The numeric keypad as a PC gives it with Num Lock on: a digit or the point
// alone; with Shift the cursor or editing key printed on it, with Ctrl that
// key's Ctrl form; Alt with a keypad key gives no key (on a PC it makes up a
// character code from several digits). Enter is Enter, with Ctrl the line
// feed; the operators are their characters. The keypad's equals sign, which
// a PC lacks, is the main keyboard's.
constexpr Key C(char c) noexcept { return Key::Char(static_cast<std::uint8_t>(c)); }
constexpr PcKey Keypad(char c, PcKey printed) noexcept { return {C(c), printed.plain, printed.ctrl, kNo}; }
constexpr PcKey Operator(char c) noexcept { return {C(c), C(c), kNo, kNo}; }
constexpr PcKey kKeypad0 = Keypad('0', kIns), kKeypad1 = Keypad('1', kEnd), kKeypad2 = Keypad('2', kDown);
constexpr PcKey kKeypad3 = Keypad('3', kPgDn), kKeypad4 = Keypad('4', kLeft), kKeypad5 = Keypad('5', kNoKey);
constexpr PcKey kKeypad6 = Keypad('6', kRight), kKeypad7 = Keypad('7', kHome), kKeypad8 = Keypad('8', kUp);
constexpr PcKey kKeypad9 = Keypad('9', kPgUp), kKeypadPoint = Keypad('.', kDel);
constexpr PcKey kKeypadEnter{C('\r'), C('\r'), C('\n'), kNo};
constexpr PcKey kKeypadPlus = Operator('+'), kKeypadMinus = Operator('-');
constexpr PcKey kKeypadTimes = Operator('*'), kKeypadSlash = Operator('/');
constexpr PcKey kKeypadEquals{C('='), C('='), kNo, S(scan::kAltEquals)};

constexpr unsigned kShift = modifier::kShift;
constexpr unsigned kCtrl = modifier::kCtrl;
constexpr unsigned kCtrlShift = modifier::kCtrl | modifier::kShift;

// No sequence may be the beginning of another (a test checks it): the shorter
// one would always win. Sequences with a modifier parameter are looked up by
// their plain form (StripModifier), so only that form is listed.
constexpr KeySequence kSequences[] = {
    // xterm and most others: cursor keys in normal and in application mode
    {"\x1b[A", kUp}, {"\x1b[B", kDown}, {"\x1b[C", kRight}, {"\x1b[D", kLeft},
    {"\x1b[H", kHome}, {"\x1b[F", kEnd},
    {"\x1bOA", kUp}, {"\x1bOB", kDown}, {"\x1bOC", kRight}, {"\x1bOD", kLeft},
    {"\x1bOH", kHome}, {"\x1bOF", kEnd},
    {"\x1bOP", kF1}, {"\x1bOQ", kF2}, {"\x1bOR", kF3}, {"\x1bOS", kF4},
    {"\x1b[Z", kTab, kShift},
    // VT220 editing keys (1 and 4 are Find and Select: Home and End on the
    // Linux console) and rxvt's Home and End
    {"\x1b[1~", kHome}, {"\x1b[2~", kIns}, {"\x1b[3~", kDel}, {"\x1b[4~", kEnd},
    {"\x1b[5~", kPgUp}, {"\x1b[6~", kPgDn}, {"\x1b[7~", kHome}, {"\x1b[8~", kEnd},
    // VT220 function keys
    {"\x1b[11~", kF1}, {"\x1b[12~", kF2}, {"\x1b[13~", kF3}, {"\x1b[14~", kF4},
    {"\x1b[15~", kF5}, {"\x1b[17~", kF6}, {"\x1b[18~", kF7}, {"\x1b[19~", kF8},
    {"\x1b[20~", kF9}, {"\x1b[21~", kF10}, {"\x1b[23~", kF11}, {"\x1b[24~", kF12},
    // F13 to F20, which rxvt sends for Shift-F3 to Shift-F10 (its Shift-F1 and
    // Shift-F2 are F11 and F12 and cannot be told from them)
    {"\x1b[25~", kF3, kShift}, {"\x1b[26~", kF4, kShift}, {"\x1b[28~", kF5, kShift},
    {"\x1b[29~", kF6, kShift}, {"\x1b[31~", kF7, kShift}, {"\x1b[32~", kF8, kShift},
    {"\x1b[33~", kF9, kShift}, {"\x1b[34~", kF10, kShift},
    // rxvt: Shift with the arrows, and Ctrl with them in application form
    {"\x1b[a", kUp, kShift}, {"\x1b[b", kDown, kShift}, {"\x1b[c", kRight, kShift}, {"\x1b[d", kLeft, kShift},
    {"\x1bOa", kUp, kCtrl}, {"\x1bOb", kDown, kCtrl}, {"\x1bOc", kRight, kCtrl}, {"\x1bOd", kLeft, kCtrl},
    // rxvt: the final byte says the modifiers: $ Shift, ^ Ctrl, @ both
    {"\x1b[2$", kIns, kShift}, {"\x1b[3$", kDel, kShift}, {"\x1b[5$", kPgUp, kShift},
    {"\x1b[6$", kPgDn, kShift}, {"\x1b[7$", kHome, kShift}, {"\x1b[8$", kEnd, kShift},
    {"\x1b[23$", kF11, kShift}, {"\x1b[24$", kF12, kShift},
    {"\x1b[2^", kIns, kCtrl}, {"\x1b[3^", kDel, kCtrl}, {"\x1b[5^", kPgUp, kCtrl},
    {"\x1b[6^", kPgDn, kCtrl}, {"\x1b[7^", kHome, kCtrl}, {"\x1b[8^", kEnd, kCtrl},
    {"\x1b[11^", kF1, kCtrl}, {"\x1b[12^", kF2, kCtrl}, {"\x1b[13^", kF3, kCtrl}, {"\x1b[14^", kF4, kCtrl},
    {"\x1b[15^", kF5, kCtrl}, {"\x1b[17^", kF6, kCtrl}, {"\x1b[18^", kF7, kCtrl}, {"\x1b[19^", kF8, kCtrl},
    {"\x1b[20^", kF9, kCtrl}, {"\x1b[21^", kF10, kCtrl}, {"\x1b[23^", kF11, kCtrl}, {"\x1b[24^", kF12, kCtrl},
    {"\x1b[25^", kF3, kCtrlShift}, {"\x1b[26^", kF4, kCtrlShift}, {"\x1b[28^", kF5, kCtrlShift},
    {"\x1b[29^", kF6, kCtrlShift}, {"\x1b[31^", kF7, kCtrlShift}, {"\x1b[32^", kF8, kCtrlShift},
    {"\x1b[33^", kF9, kCtrlShift}, {"\x1b[34^", kF10, kCtrlShift},
    {"\x1b[2@", kIns, kCtrlShift}, {"\x1b[3@", kDel, kCtrlShift}, {"\x1b[5@", kPgUp, kCtrlShift},
    {"\x1b[6@", kPgDn, kCtrlShift}, {"\x1b[7@", kHome, kCtrlShift}, {"\x1b[8@", kEnd, kCtrlShift},
    {"\x1b[23@", kF11, kCtrlShift}, {"\x1b[24@", kF12, kCtrlShift},
    // The Linux console: F1 to F5, and its Pause key
    {"\x1b[[A", kF1}, {"\x1b[[B", kF2}, {"\x1b[[C", kF3}, {"\x1b[[D", kF4}, {"\x1b[[E", kF5},
    {"\x1b[P", kPause},
    // The kitty keyboard protocol's Pause and Print Screen, which some
    // terminals send even when the protocol was not asked for
    {"\x1b[57362u", kPause}, {"\x1b[57361u", kPrintScreen},
    // The numeric keypad in application mode
    {"\x1bOp", kKeypad0}, {"\x1bOq", kKeypad1}, {"\x1bOr", kKeypad2}, {"\x1bOs", kKeypad3},
    {"\x1bOt", kKeypad4}, {"\x1bOu", kKeypad5}, {"\x1bOv", kKeypad6}, {"\x1bOw", kKeypad7},
    {"\x1bOx", kKeypad8}, {"\x1bOy", kKeypad9}, {"\x1bOn", kKeypadPoint}, {"\x1bOM", kKeypadEnter},
    {"\x1bOk", kKeypadPlus}, {"\x1bOm", kKeypadMinus}, {"\x1bOj", kKeypadTimes}, {"\x1bOo", kKeypadSlash},
    {"\x1bOX", kKeypadEquals},
    // The kitty keyboard protocol's keypad keys, digits first
    {"\x1b[57399u", kKeypad0}, {"\x1b[57400u", kKeypad1}, {"\x1b[57401u", kKeypad2},
    {"\x1b[57402u", kKeypad3}, {"\x1b[57403u", kKeypad4}, {"\x1b[57404u", kKeypad5},
    {"\x1b[57405u", kKeypad6}, {"\x1b[57406u", kKeypad7}, {"\x1b[57407u", kKeypad8},
    {"\x1b[57408u", kKeypad9}, {"\x1b[57409u", kKeypadPoint}, {"\x1b[57410u", kKeypadSlash},
    {"\x1b[57411u", kKeypadTimes}, {"\x1b[57412u", kKeypadMinus}, {"\x1b[57413u", kKeypadPlus},
    {"\x1b[57414u", kKeypadEnter}, {"\x1b[57415u", kKeypadEquals},
    {"\x1b[57417u", kLeft}, {"\x1b[57418u", kRight}, {"\x1b[57419u", kUp}, {"\x1b[57420u", kDown},
    {"\x1b[57421u", kPgUp}, {"\x1b[57422u", kPgDn}, {"\x1b[57423u", kHome}, {"\x1b[57424u", kEnd},
    {"\x1b[57425u", kIns}, {"\x1b[57426u", kDel},
    // Bracketed paste
    {"\x1b[200~", kNoKey, 0, SequenceEffect::kPasteStart},
    {"\x1b[201~", kNoKey, 0, SequenceEffect::kPasteEnd},
};

// Alt with each ASCII key: the letter keys' scan codes for either case, the
// top-row digits 1 to 9 and 0, minus and equals; nothing else has a code.
constexpr std::array<Key, 128> kAltKeys = [] {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  constexpr std::uint8_t kLetterScan[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  constexpr std::string_view kTopRow = "1234567890-=";
  std::array<Key, 128> keys{};
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    keys[static_cast<std::size_t>(kLetters[i])] = Key::Scan(kLetterScan[i]);
    keys[static_cast<std::size_t>(kLetters[i] - 'a' + 'A')] = Key::Scan(kLetterScan[i]);
  }
  for (std::size_t i = 0; i < kTopRow.size(); ++i) {
    keys[static_cast<std::size_t>(kTopRow[i])] = Key::Scan(static_cast<std::uint8_t>(scan::kAlt1 + i));
  }
  return keys;
}();

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads a run of digits as a number (at most 99999; longer runs are refused).
constexpr std::optional<unsigned> Number(std::string_view digits) noexcept {
  if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), IsDigit)) return {};
  unsigned value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

// The modifier parameter `m` or `m:e` (e the kitty protocol's event type).
struct ModifierParameter {
  unsigned modifiers = 0;
  bool release = false;
};

constexpr std::optional<ModifierParameter> ReadModifier(std::string_view text) noexcept {
  const std::size_t colon = text.find(':');
  const auto value = Number(text.substr(0, colon));
  if (!value || *value == 0 || *value > 256) return {};
  ModifierParameter result{*value - 1, false};
  if (colon != std::string_view::npos) {
    const auto event = Number(text.substr(colon + 1));
    if (!event || *event == 0 || *event > 3) return {};
    result.release = *event == 3;
  }
  return result;
}

constexpr PlainForm Form(std::string_view head, std::string_view number, char finalByte) noexcept {
  PlainForm form;
  for (char c : head) form.bytes[form.length++] = c;
  for (char c : number) form.bytes[form.length++] = c;
  form.bytes[form.length++] = finalByte;
  return form;
}

std::optional<PlainForm> StripCsi(std::string_view parameters, char finalByte) {
  const std::size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos) return {};
  const std::string_view number = parameters.substr(0, semicolon);
  const auto parameter = ReadModifier(parameters.substr(semicolon + 1));
  const auto keyNumber = number.empty() ? std::optional<unsigned>(1) : Number(number);
  if (!parameter || !keyNumber) return {};
  PlainForm form;
  if (finalByte == '~' || finalByte == 'u') {
    if (number.empty()) return {};
    form = Form("\x1b[", number, finalByte);
  } else if (*keyNumber == 1 && finalByte >= 'A' && finalByte <= 'Z') {
    form = Form("\x1bO", "", finalByte);
  } else {
    return {};
  }
  form.modifiers = parameter->modifiers;
  form.release = parameter->release;
  return form;
}

std::optional<PlainForm> StripSs3(std::string_view digits, char finalByte) {
  if (digits.starts_with("1;")) digits.remove_prefix(2);  // ESC O 1 ; m X
  const auto parameter = ReadModifier(digits);
  if (!parameter || parameter->release) return {};
  PlainForm form = Form("\x1bO", "", finalByte);
  form.modifiers = parameter->modifiers;
  return form;
}

}  // namespace

SequenceLookup LookUpSequence(std::string_view bytes) noexcept {
  SequenceLookup result;
  for (const KeySequence& sequence : kSequences) {
    if (sequence.bytes == bytes) return {SequenceMatch::kDone, &sequence};
    if (sequence.bytes.starts_with(bytes)) result.match = SequenceMatch::kPartial;
  }
  return result;
}

std::span<const KeySequence> KeySequenceTable() noexcept { return kSequences; }

std::optional<PlainForm> StripModifier(std::string_view sequence) noexcept {
  if (sequence.size() < 4 || sequence[0] != '\x1b') return {};
  const char finalByte = sequence.back();
  const std::string_view middle = sequence.substr(2, sequence.size() - 3);
  if (sequence[1] == '[') return StripCsi(middle, finalByte);
  if (sequence[1] == 'O') return StripSs3(middle, finalByte);
  return {};
}

Key AltKey(char byte) noexcept {
  const auto index = static_cast<unsigned char>(byte);
  return index < kAltKeys.size() ? kAltKeys[index] : Key::Unlisted();
}

}  // namespace kestrova::console::host
