// Feeds arbitrary lines to the figure rule and checks what must hold for
// every line: no crash; only "Overflow" and "Type mismatch" are raised; the
// answer depends on the line alone; blanks around the line change nothing
// (so a plain decimal, read at once when nothing follows it, agrees with the
// whole rule, which takes it with blanks behind);
// an accepted figure is finite and its text reads back to the same text
// (except a text that is a power of ten, see IsPowerOfTenText); and a plain
// decimal line read with a minus in front gives the negated figure.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/numbers/figure_rule.h"
#include "console/numbers/number_text.h"
#include "tests/numbers/exact_figure_text.h"

namespace {

using kestrova::console::FigureRule;
using kestrova::console::FormatFigure;
using kestrova::console::RuntimeError;
namespace error = kestrova::console::error;

struct Outcome {
  std::optional<float> figure;
  int error = 0;

  bool SameAs(const Outcome& other) const {
    if (error != other.error || figure.has_value() != other.figure.has_value()) return false;
    return !figure || std::bit_cast<std::uint32_t>(*figure) == std::bit_cast<std::uint32_t>(*other.figure);
  }
};

Outcome Apply(std::string_view line) {
  Outcome outcome;
  try {
    outcome.figure = FigureRule(line);
  } catch (const RuntimeError& raised) {
    outcome.error = raised.number();
  }
  return outcome;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsPlainDecimal(std::string_view line) {
  if (line.empty() || line.front() < '0' || line.front() > '9') return false;
  return line.find_first_not_of("0123456789.eEdD ") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const Outcome outcome = Apply(line);
  Check(outcome.error == 0 || outcome.error == error::kOverflow || outcome.error == error::kTypeMismatch);
  Check(Apply(line).SameAs(outcome));
  Check(Apply("  " + std::string(line) + "  ").SameAs(outcome));

  const std::size_t end = kestrova::console::ScanNumber(line, 1, 10).end;
  Check(end >= 1 && end <= line.size() + 1);

  if (outcome.figure) {
    Check(std::isfinite(*outcome.figure));
    const std::string text(FormatFigure(*outcome.figure).view());
    const Outcome reread = Apply(text);
    Check(reread.figure.has_value());
    Check(FormatFigure(*reread.figure).view() == text || kestrova::testing::IsPowerOfTenText(text));
  }
  if (IsPlainDecimal(line)) {
    const Outcome negated = Apply("-" + std::string(line));
    Check(negated.error == outcome.error && negated.figure.has_value() == outcome.figure.has_value());
    if (outcome.figure) Check(*negated.figure == -*outcome.figure);
  }
  return 0;
}
