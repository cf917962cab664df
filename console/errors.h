// Run-time errors: the error table, raising an error by number, and the
// exception that carries a program ending up to the entry point.
#pragma once

#include <cstdint>
#include <exception>
#include "console/std_bridge.h"
#include <string_view>

#include "console/endings.h"

namespace kestrova::console {

// The numbers this program raises. Other numbers may be raised too; they are
// reported as "Unprintable error".
namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kInputPastEndOfFile = 62;
}  // namespace error

// The message text of an error number; "Unprintable error" for a number the
// table does not hold.
std::string_view ErrorMessage(int number) noexcept;

// A raised run-time error. `where` is the place that raised it: for errors
// raised on behalf of a worksheet statement it is that statement's line.
class RuntimeError : public std::exception {
 public:
  RuntimeError(int number, std::source_location where) noexcept : number_(number), where_(where) {}
  int number() const noexcept { return number_; }
  const std::source_location& where() const noexcept { return where_; }
  const char* what() const noexcept override;

 private:
  int number_;
  std::source_location where_;
};

// Raises run-time error `number`. Numeric entry catches the errors raised
// while it converts an answer; every other one reaches the fatal report.
[[noreturn]] void RaiseError(int number, std::source_location where = std::source_location::current());

// Thrown once the program has decided to end (after any report and pause);
// the entry point restores the terminal and exits with `status`.
struct ProgramEnd {
  int status;
};


}  // namespace kestrova::console
