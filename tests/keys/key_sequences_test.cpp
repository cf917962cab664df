// The key table's own rule: no sequence is the beginning of another, or the
// shorter one would always win and the longer row would be dead.
#include "console/host/key_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kestrova::console::host {
namespace {

// A sequence as a reader of the table writes it: ESC [ 1 1 ~ is "ESC[11~".
std::string Readable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) text += c == '\x1b' ? std::string("ESC") : std::string(1, c);
  return text;
}

TEST(KeySequences, NoSequenceEqualsOrBeginsAnother) {
  const auto table = KeySequenceTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      const std::string_view first = table[i].bytes;
      const std::string_view second = table[j].bytes;
      if (first == second) {
        ADD_FAILURE() << "rows " << i << " and " << j << " are both " << Readable(first);
      } else if (second.starts_with(first) || first.starts_with(second)) {
        const bool firstShorter = first.size() < second.size();
        ADD_FAILURE() << "row " << (firstShorter ? i : j) << " (" << Readable(firstShorter ? first : second)
                      << ") begins row " << (firstShorter ? j : i) << " (" << Readable(firstShorter ? second : first)
                      << ")";
      }
    }
  }
}

}  // namespace
}  // namespace kestrova::console::host
