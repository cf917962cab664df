// The console's endings (normally, by the user's break, by a fatal error:
// rows of the endings table), the end pause, and the fatal report line.
#include <array>
#include <cfenv>
#include <new>

#include "console/console.h"

namespace kestrova::console {
namespace {

// The end pause waits a fixed time before it takes a key, so that a key still
// held from typing does not dismiss the report unread.
constexpr std::chrono::milliseconds kEndPauseDelay{500};

// "MMMM:LLLL": the module's number and the source line of the failing place.
std::array<char, 9> FormatLocation(std::uint16_t module, std::uint_least32_t line) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::array<char, 9> text{};
  const auto lineBits = static_cast<unsigned>(line & 0xFFFFu);
  for (unsigned i = 0; i < 4; ++i) {
    const unsigned shift = 12 - 4 * i;
    text[i] = kHex[(unsigned{module} >> shift) & 0xFu];
    text[5 + i] = kHex[(lineBits >> shift) & 0xFu];
  }
  text[4] = ':';
  return text;
}

}  // namespace

int Console::Run(const std::function<void(Console&)>& body) {
  std::fesetround(FE_TONEAREST);
  try {
    if (stdinRedirected_) reader_.LookAtTheStart();
  } catch (const ProgramEnd& refused) {
    return refused.status;  // before anything is shown: nothing to present, nothing to restore
  }
  try {
    try {
      body(*this);
      EndProgram();  // running off the end of the main module ends normally
    } catch (const RuntimeError& raised) {
      FatalError(raised.number(), raised.where());
    } catch (const std::bad_alloc&) {
      FatalError(error::kOutOfMemory);
    }
  } catch (const ProgramEnd& end) {
    host_.Restore(screen_);  // the last changes first, within the ending's bound
    return end.status;
  }
}

void Console::EndProgram() { Terminate(Ending::kNormal); }

void Console::EndOnBreak() {
  // Bytes read ahead from redirected standard input were never typed ahead
  // by anyone; they stay.
  if (!stdinRedirected_) keyboard_.DiscardAll();
  WriteTerminalText(RuleOf(Ending::kBreak).message);
  Terminate(Ending::kBreak);
}

void Console::FatalError(int number, Where where) {
  const auto location = FormatLocation(module_.number, where.line());
  std::string_view name = module_.name;
  std::array<char, 8> paddedName{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  name.substr(0, paddedName.size()).copy(paddedName.data(), paddedName.size());

  const std::initializer_list<std::string_view> parts{
      ErrorMessage(number), {paddedName.data(), paddedName.size()}, {location.data(), location.size()}};
  WriteTerminalText("\r\n");
  SayMessage(RuleOf(Ending::kRuntimeError).message, parts, [this](std::string_view piece) { WriteTerminalText(piece); });
  WriteTerminalText("\r\n");
  ReportFatal(parts);
  Terminate(Ending::kRuntimeError, number);
}

void Console::EndPause() {
  WriteTerminalText("\r\nHit any key to return to system");
  host_.Present(screen_);
  host_.Sleep(kEndPauseDelay);
  keyboard_.DiscardAll();
  (void)keyboard_.WaitKey();
  WriteTerminalText("\r\n");
}

void Console::Terminate(Ending ending, int errorNumber) {
  const EndingRule& rule = RuleOf(ending);
  if (!ending_) {
    ending_ = true;
    if (rule.endPause && !stdinRedirected_ && !stdoutRedirected_) EndPause();
  }
  throw ProgramEnd{rule.status == kStatusOfTheError ? errorNumber : rule.status};
}

}  // namespace kestrova::console
