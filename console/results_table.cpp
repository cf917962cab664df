/*
 * Builds each CSV record whole in the shared record_ and passes it to the wrapped host_, since
 * this class's own WriteStdout drops its text.
 */
#include "console/results_table.h"

#include <array>
#include <charconv>

#include "console/numbers/number_text.h"

namespace kestrova::console {
namespace {

constexpr std::string_view kRecordEnd = "\r\n";

}  // namespace

void AppendCsvField(std::string& record, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    record += field;
    return;
  }
  record += '"';
  for (const char c : field) {
    // The extra quote goes in ahead of the character itself, so a"b ends up as "a""b".
    if (c == '"') record += '"';
    record += c;
  }
  record += '"';
}

void ResultsTableHost::WriteHeaderOnce() {
  if (headerWritten_) return;
  headerWritten_ = true;
  record_.clear();
  for (const std::string_view name : columns_) {
    if (!record_.empty()) record_ += ',';
    AppendCsvField(record_, name);
  }
  record_ += kRecordEnd;
  host_.WriteStdout(record_);
}

void ResultsTableHost::RecordAnalysis(std::span<const float> figures) {
  // Must come before the row is begun, because the header is built in the same record_.
  WriteHeaderOnce();
  std::array<char, 12> number{};
  // Counted up before it is written, so the first row is 1; twelve characters hold any 32-bit int,
  // sign included.
  const auto written = std::to_chars(number.data(), number.data() + number.size(), ++analyses_);
  record_.assign(number.data(), written.ptr);
  for (const float figure : figures) {
    const NumberText text = FormatFigure(figure);
    std::string_view shown = text.view();
    if (shown.starts_with(' ')) shown.remove_prefix(1);  // the sign of a figure that is not negative
    record_ += ',';
    record_ += shown;  // digits, a point, a sign and an exponent letter: never quoted
  }
  record_ += kRecordEnd;
  host_.WriteStdout(record_);
}

}  // namespace kestrova::console
