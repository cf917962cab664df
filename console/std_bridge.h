// std::source_location and std::bit_cast for a standard library that lacks
// them (the C++ library of the WebAssembly toolchain is older than the
// compiler), built on the compiler's own builtins. With a library that has
// them, this header only includes them.
#pragma once

#include <bit>
#include <cstdint>

#if __has_include(<source_location>)
#include <source_location>
#else
namespace std {
// The members the console uses. The builtins in the default arguments take
// the place of the call, so a default argument `where = current()` names the
// caller, as the standard's does.
struct source_location {
  static constexpr source_location current(std::uint_least32_t line = __builtin_LINE(),
                                           std::uint_least32_t column = __builtin_COLUMN(),
                                           const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION()) noexcept {
    source_location where;
    where.line_ = line;
    where.column_ = column;
    where.file_ = file;
    where.function_ = function;
    return where;
  }
  constexpr source_location() noexcept = default;
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  std::uint_least32_t line_ = 0;
  std::uint_least32_t column_ = 0;
  const char* file_ = "";
  const char* function_ = "";
};
}  // namespace std
#endif

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From))
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
