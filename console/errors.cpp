/*
 * Finds an error number's text in a fixed table and throws errors that carry the number.
 */
#include "console/errors.h"

#include <array>

namespace kestrova::console {
namespace {

struct ErrorText {
  int number;
  std::string_view text;
};

constexpr std::array kErrorTable{
    ErrorText{error::kIllegalFunctionCall, "Illegal function call"},
    ErrorText{error::kOverflow, "Overflow"},
    ErrorText{error::kOutOfMemory, "Out of memory"},
    ErrorText{error::kDivisionByZero, "Division by zero"},
    ErrorText{error::kTypeMismatch, "Type mismatch"},
    ErrorText{error::kOutOfStringSpace, "Out of string space"},
    ErrorText{error::kInputPastEndOfFile, "Input past end of file"},
};

constexpr std::string_view kUnprintable = "Unprintable error";

}  // namespace

std::string_view ErrorMessage(int number) noexcept {
  for (const auto& entry : kErrorTable) {
    if (entry.number == number) return entry.text;
  }
  return kUnprintable;
}

// Needs a terminating zero after the view: every text here, the fallback too, is a whole literal.
const char* RuntimeError::what() const noexcept { return ErrorMessage(number_).data(); }

// The default `where` is evaluated at the caller, so it names the raising line, not this one.
void RaiseError(int number, std::source_location where) { throw RuntimeError(number, where); }

}  // namespace kestrova::console
