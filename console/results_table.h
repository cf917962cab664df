// A table of results in place of the transcript (kestrova --csv): standard
// output gets CSV as RFC 4180 writes it (UTF-8, every record ended by CR
// LF), a header row of the columns' names, then one row per finished
// analysis, each figure as its number text without the blank that stands
// for its sign. The run is the same run, its endings, statuses and reports
// on standard error too; only the transcript is not written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/host.h"

namespace kestrova::console {

// Appends `field` to `record` as a CSV field: in double quotes, its own
// doubled, when it holds a comma, a double quote, a CR or an LF; as it
// stands otherwise.
void AppendCsvField(std::string& record, std::string_view field);

// The host of a run whose standard output is the table: `host` with its
// standard output kept for the table. To the console, standard output is
// redirected and the screen shown nowhere, so what it writes there (the
// transcript, the bells) is dropped; every other call goes to `host`.
class ResultsTableHost final : public Host {
 public:
  // The header row names `columns` (which outlive the host): "Analysis"
  // (the analysis's number, from 1), then one for each figure a row
  // records. It is written with the first row, or at the end of a run that
  // finished no analysis; a run refused before anything is shown (UTF-16
  // input) writes nothing.
  ResultsTableHost(Host& host, std::span<const std::string_view> columns) noexcept
      : host_(host), columns_(columns) {}

  bool stdinIsTerminal() const override { return host_.stdinIsTerminal(); }
  bool stdoutIsTerminal() const override { return false; }
  void Present(const Screen& screen) override { host_.Present(screen); }
  void WriteStdout(std::string_view /*transcript*/) override {}
  void Bell() override {}
  InputStatus ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) override {
    return host_.ReadKeys(keys, timeout);
  }
  InputStatus ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds timeout) override {
    return host_.ReadBytes(bytes, timeout);
  }
  bool showsScreen() const override { return false; }
  void WriteStderr(std::string_view line) override { host_.WriteStderr(line); }
  void RecordAnalysis(std::span<const float> figures) override;
  void DiscardTypeahead() override { host_.DiscardTypeahead(); }
  void Sleep(std::chrono::milliseconds duration) override { host_.Sleep(duration); }
  void Restore(const Screen& screen) override {
    WriteHeaderOnce();
    host_.Restore(screen);
  }

 private:
  void WriteHeaderOnce();

  Host& host_;
  std::span<const std::string_view> columns_;
  bool headerWritten_ = false;
  int analyses_ = 0;
  std::string record_;  // kept, so that a row allocates nothing once it has grown
};

}  // namespace kestrova::console
