// Refused answers and fatal reports named on standard error, for a run whose
// answers come from a file or a pipe: the transcript shows them only where
// the screen would, if at all, and without the line of the file that gave
// them. One line each, beside what the transcript shows, which stays as it is:
//   kestrova: line 3: "abc" is not a number (Redo from start): Enter average fuel price per gallon i.e. 1.07:
//   kestrova: lines 20 and 21: "1500" and "400": Loaded and empty miles do not equal miles per week
//   kestrova: line 28: Overflow in module DOMATH   at address 0004:0024
#include <algorithm>
#include <array>
#include <charconv>
#include <new>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/line_entry.h"

namespace kestrova::console {
namespace {

constexpr std::string_view kProgram = "kestrova: ";

// What the errors a converter raises say about the line's text.
struct ErrorReason {
  int number;
  std::string_view reason;
};
constexpr std::array kErrorReasons{
    ErrorReason{error::kOverflow, "is too large for a figure"},
    ErrorReason{error::kTypeMismatch, "does not fit its type mark"},
};

void AppendNumber(std::string& text, int number) {
  std::array<char, 12> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  text.append(digits.data(), written.ptr);
}

}  // namespace

std::string RefusalReason(std::string_view refused, int errorNumber) {
  std::string reason(refused);
  std::string_view said = "Redo from start";
  if (errorNumber != 0) {
    reason = "is refused";
    for (const ErrorReason& known : kErrorReasons) {
      if (known.number == errorNumber) reason = known.reason;
    }
    said = ErrorMessage(errorNumber);
  }
  reason += " (";
  reason += said;
  reason += ')';
  return reason;
}

void AppendQuotedAnswer(std::string& text, std::string_view answer) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  text += '"';
  for (const char c : answer) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xFu];
    }
  }
  text += '"';
}

void Console::NoteAnswer(std::string_view prompt, std::string_view line) {
  if (!stdinRedirected_) return;
  entered_.prompt = prompt;
  entered_.text.assign(line);
  entered_.line = reader_.inputLine();
}

void Console::AcceptAnswer() noexcept {
  if (!stdinRedirected_) return;
  latestAccepted_ = 1 - latestAccepted_;
  std::swap(accepted_[latestAccepted_], entered_);  // the strings keep their room
}

void Console::ReportRefused(const TakenAnswer& answer, std::string_view why) {
  if (!stdinRedirected_) return;
  std::string report(kProgram);
  report += "line ";
  AppendNumber(report, answer.line);
  report += ": ";
  AppendQuotedAnswer(report, answer.text);
  report += ' ';
  report += why;
  report += ": ";
  report += answer.prompt;
  report += '\n';
  host_.WriteStderr(report);
}

void Console::ReportRefusedPair(std::string_view why) {
  if (!stdinRedirected_) return;
  const TakenAnswer& first = accepted_[1 - latestAccepted_];
  const TakenAnswer& second = accepted_[latestAccepted_];
  std::string report(kProgram);
  report += "lines ";
  AppendNumber(report, first.line);
  report += " and ";
  AppendNumber(report, second.line);
  report += ": ";
  AppendQuotedAnswer(report, first.text);
  report += " and ";
  AppendQuotedAnswer(report, second.text);
  report += ": ";
  report += why;
  report += '\n';
  host_.WriteStderr(report);
}

void Console::ReportFatal(std::initializer_list<std::string_view> parts) noexcept {
  if (!stdinRedirected_) return;
  // The line last read: the one the end of the input cut short, or that of
  // the answer that led to the error.
  const int line = reader_.inputLine();
  try {
    std::string text(kProgram);
    text += "line ";
    AppendNumber(text, std::max(line, 1));
    text += ": ";
    SayMessage(RuleOf(Ending::kRuntimeError).message, parts, [&text](std::string_view piece) { text += piece; });
    text += '\n';
    host_.WriteStderr(text);
  } catch (const std::bad_alloc&) {
    // The transcript's report stands; the status tells the rest.
  }
}

}  // namespace kestrova::console
