// Random figure-rule lines and figures, with what the console makes of each:
// the same program built natively and as WebAssembly must print the same
// bytes. Usage: number_cases SEED COUNT. Prints COUNT lines of the form
//   L <line, escaped>\t<the figure's bits in hex | redo | error N>
// and COUNT of the form
//   F <bits in hex>\t<number text>
// The random numbers are the generator's own words, never a library
// distribution, whose results differ between standard libraries.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/numbers/figure_rule.h"
#include "console/numbers/number_text.h"

namespace {

using kestrova::console::FigureRule;
using kestrova::console::FormatFigure;
using kestrova::console::RuntimeError;

class Cases {
 public:
  explicit Cases(std::uint64_t seed) : random_(seed) {}

  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }

  // Mostly well-formed numbers in every form the rule reads, with blanks,
  // signs, exponents, type marks and the ampersand forms; now and then a
  // stray character.
  std::string Line() {
    std::string line;
    const std::size_t form = Below(10);
    if (form == 0) return Noise();
    if (form == 1) return Ampersand();
    if (Below(4) == 0) line += Pick(" \t");
    if (Below(3) == 0) line += Pick("+-");
    Digits(line, Below(12));
    if (Below(2) == 0) {
      line += '.';
      Digits(line, Below(12));
    }
    if (Below(3) == 0) {
      line += Pick("EeDd");
      if (Below(2) == 0) line += Pick("+-");
      Digits(line, Below(4));
    }
    if (Below(6) == 0) line += Pick("!#%&");
    if (Below(8) == 0) line.insert(Below(line.size() + 1), 1, ' ');
    if (Below(20) == 0) line += Pick("x,.-E");
    return line;
  }

  std::uint32_t Bits() {
    const auto bits = static_cast<std::uint32_t>(random_());
    // A third near the figures people type: exponents of ten to the -10 to ten to the 10.
    if (Below(3) != 0) return bits;
    return (bits & 0x807FFFFFu) | static_cast<std::uint32_t>(0x5E + Below(0x42)) << 23;
  }

 private:
  char Pick(std::string_view from) { return from[Below(from.size())]; }
  void Digits(std::string& line, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) line += static_cast<char>('0' + Below(10));
  }
  std::string Ampersand() {
    std::string line = "&";
    const char kind = Pick("HhOo&");
    if (kind != '&') line += kind;
    const std::string_view digits = kind == 'H' || kind == 'h' ? "0123456789ABCDEFabcdef" : "01234567";
    for (std::size_t i = Below(10); i > 0; --i) line += Pick(digits);
    if (Below(6) == 0) line += Pick("!#%& 9");
    return line;
  }
  std::string Noise() {
    std::string line;
    for (std::size_t i = Below(16); i > 0; --i) line += Pick("0123456789.+-EeDd&HhOo!#%  \tx,");
    return line;
  }

  std::mt19937_64 random_;
};

std::string Escaped(std::string_view line) {
  std::string text;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text;
}

std::string Outcome(std::string_view line) {
  char text[32];
  try {
    const auto figure = FigureRule(line);
    if (!figure) return "redo";
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(std::bit_cast<std::uint32_t>(*figure)));
  } catch (const RuntimeError& error) {
    std::snprintf(text, sizeof text, "error %d", error.number());
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: number_cases SEED COUNT\n", stderr);
    return 2;
  }
  const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  Cases cases(seed);
  std::string out;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string line = cases.Line();
    out = "L " + Escaped(line) + '\t' + Outcome(line) + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint32_t bits = cases.Bits();
    char head[16];
    std::snprintf(head, sizeof head, "F %08X\t", static_cast<unsigned>(bits));
    out = head;
    out += FormatFigure(std::bit_cast<float>(bits)).view();
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
