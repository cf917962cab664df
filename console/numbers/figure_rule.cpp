#include "console/numbers/figure_rule.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "console/errors.h"
#include "console/fast_paths.h"
#include "console/numbers/extended.h"
#include "console/numbers/figure_ampersand.h"
#include "console/numbers/figure_general.h"
#include "console/numbers/figure_quick.h"
#include "console/numbers/figure_scan.h"

// The rule in stages, a header each: the scan of a decimal number's
// characters (figure_scan.h); its figure straight from the digits where that
// is sure (figure_quick.h), or by the general steps (figure_general.h); the
// ampersand forms (figure_ampersand.h). Here, what joins them: the blanks
// before the number, the type mark and the test for trailing text. The
// exact-only build (console/fast_paths.h) reads every line by ReadDecimal's
// general reading and SetDecimalValue's general steps alone.
namespace kestrova::console {
namespace {

using namespace figure;

NumberScan ScanDecimal(std::string_view line, std::size_t offset) noexcept {
  DecimalNumber number = ReadDecimal(line, offset);
  SetDecimalValue(number.scan, number.m, number.exponent, number.negative);
  return number.scan;
}

// Whether `c` is a type mark; raises "Type mismatch" for one the number does
// not satisfy.
bool TakeTypeMark(char c, const NumberScan& scan) {
  switch (c) {
    case '!':
    case '#':
      return true;
    case '%':
      if (!scan.isWhole || scan.whole < -32768 || scan.whole > 32767) RaiseError(error::kTypeMismatch);
      return true;
    case '&':
      if (!scan.isWhole) RaiseError(error::kTypeMismatch);
      return true;
    default:
      return false;
  }
}

// The scan value as a figure: rounded to nearest, ties to even, in integer
// arithmetic, so the rounding mode of the process plays no part.
float RoundToFigure(double value) {
  const float figure = RoundToSingle(value);
  if ((std::bit_cast<std::uint32_t>(figure) & 0x7F800000u) == 0x7F800000u) RaiseError(error::kOverflow);
  return figure;
}

}  // namespace

NumberScan ScanNumber(std::string_view line, std::size_t start, int base) noexcept {
  const std::size_t offset = std::min(start == 0 ? 0 : start - 1, line.size());
  return base == 16 || base == 8 ? ScanAmpersand(line, offset, static_cast<unsigned>(base)) : ScanDecimal(line, offset);
}

namespace {

// The whole rule, for a line whose number starts at `offset`, after the
// blanks. Kept out of line: the plain decimals that ReadFigure takes at once
// then pay nothing for the registers and stack it needs.
[[gnu::noinline]] float ReadAnyFigure(std::string_view line, std::size_t offset) {
  Reader in(line, offset);
  NumberScan scan;
  std::optional<float> quick;
  if (in.PeekIs('&')) {
    in.Take();
    unsigned base = 8;
    if (in.PeekIs('H') || in.PeekIs('h')) {
      base = 16;
      in.Take();
    } else if (in.PeekIs('O') || in.PeekIs('o')) {
      in.Take();
    }
    scan = ScanAmpersand(line, in.Offset(), base);
  } else {
    DecimalNumber number = ReadDecimal(line, in.Offset());
    if (kFastPaths) quick = QuickFigure(number);
    if (!quick) SetDecimalValue(number.scan, number.m, number.exponent, number.negative);
    scan = number.scan;
  }
  Reader after(line, scan.end - 1);
  // The type mark and the figure's own errors come before the test for
  // trailing text.
  if (!after.AtEnd() && TakeTypeMark(after.Peek(), scan)) after.Take();
  if (scan.overflow) RaiseError(error::kOverflow);
  const float figure = quick ? *quick : RoundToFigure(scan.value);
  after.SkipRuleBlanks();
  return after.AtEnd() ? figure : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

float ReadFigure(std::string_view line) {
  Reader in(line, 0);
  in.SkipRuleBlanks();  // the rule skips spaces alone; the decimal scan passes over whitespace
  if (kFastPaths) {
    if (const std::optional<float> plain = PlainDecimalFigure(in.Cursor(), in.End())) return *plain;
  }
  return ReadAnyFigure(line, in.Offset());
}

}  // namespace kestrova::console
