// The console: the operations the worksheet calls, on one screen model, one
// keyboard buffer and one host. All console state lives in this object.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include "console/std_bridge.h"
#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace kestrova::console {

// What PollKey returns: empty, one character, or 0 and a scan code. A plain
// value, so polling allocates nothing.
struct KeyText {
  std::uint8_t length = 0;
  std::array<char, 2> bytes{};

  constexpr bool empty() const noexcept { return length == 0; }
  constexpr std::string_view view() const noexcept { return {bytes.data(), length}; }
  friend constexpr bool operator==(const KeyText& a, const KeyText& b) noexcept { return a.view() == b.view(); }
};
inline constexpr KeyText kNoKey{};

// The module whose code is running, for the fatal report.
struct ModuleId {
  std::string_view name;      // padded with blanks to 8 characters
  std::uint16_t number = 0;   // the first half of a report's location
};

class Console {
 public:
  using Where = std::source_location;

  explicit Console(Host& host);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Runs the program body and every ending it leads to: an error nothing
  // handled becomes the fatal report, and the terminal is restored. Returns the
  // exit status.
  int Run(const std::function<void(Console&)>& body);

  // --- Text screen ---------------------------------------------------------
  void ClearScreen();
  void Locate(int row, int column, Where where = Where::current()) {
    ++activity_;
    screen_.Locate(row, column, where);
  }
  void SetColor(int foreground, int background, int border, Where where = Where::current());
  void SetTextMode(int mode, Where where = Where::current());
  void FitText(int length);
  void WriteText(std::string_view text);
  void NewLine();
  void PrintText(std::string_view text) {
    if (!stdoutRedirected_) {
      PrintTextOnScreen(text);
      return;
    }
    // Here, where the worksheet calls it, as batch runs print most of their
    // lines. The line end puts the column back to 1 whatever the text holds,
    // so there is nothing in it to count.
    FitRedirected(static_cast<int>(text.size()));
    activity_ += 2;
    WriteStdoutLine(text);
    outputColumn_ = 1;
  }
  // The lines of `block`, each ended by CR LF (the last one too), printed
  // one after another as by PrintText. Redirected, a block prepared once
  // goes out in one piece: every line after the first begins in column 1,
  // where the fit rule never starts a new row, so only the first is fitted.
  void PrintLines(std::string_view block);
  void Beep();

  // --- Number display ------------------------------------------------------
  void PrintNumber(float figure);

  // --- Prompted line entry and numeric entry ---------------------------------
  void InputText(std::string_view prompt, std::string& answer, Where where = Where::current());
  void InputNumber(std::string_view prompt, float& figure, Where where = Where::current());

  // --- Key polling ---------------------------------------------------------
  KeyText PollKey();

  // --- Program end ---------------------------------------------------------
  [[noreturn]] void EndProgram();
  [[noreturn]] void EndOnBreak();
  [[noreturn]] void FatalError(int number, Where where = Where::current());

  // Sets the running module for as long as it lives. An error on its way to
  // the fatal report leaves the failing module in place, so the report names it.
  class ModuleScope {
   public:
    ModuleScope(Console& console, ModuleId module) noexcept
        : console_(console), saved_(console.module_), uncaught_(std::uncaught_exceptions()) {
      console.module_ = module;
    }
    ~ModuleScope() {
      if (std::uncaught_exceptions() == uncaught_) console_.module_ = saved_;
    }
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;

   private:
    Console& console_;
    ModuleId saved_;
    int uncaught_;
  };

  // --- For the console's own parts and for tests ------------------------------
  Screen& screen() noexcept { return screen_; }
  const Screen& screen() const noexcept { return screen_; }
  Keyboard& keyboard() noexcept { return keyboard_; }
  Host& host() noexcept { return host_; }
  bool stdinRedirected() const noexcept { return stdinRedirected_; }
  bool stdoutRedirected() const noexcept { return stdoutRedirected_; }
  // Whether the host shows the screen anywhere (Host::showsScreen, asked once).
  bool screenShown() const noexcept { return screenShown_; }
  const ModuleId& module() const noexcept { return module_; }

  // Text for the user outside the screen operations (reports, "*Break*", the
  // end pause): teletype output on the screen, or bytes on redirected output.
  void WriteTerminalText(std::string_view text);

  // Writes bytes to redirected standard output, keeping the column count that
  // the fit rule uses there.
  void WriteRedirected(std::string_view text);
  // The same for bytes known to hold no CR or LF (an answer, say): the
  // column moves on by their count, with nothing to look for.
  void WriteRedirectedInRow(std::string_view text) {
    WriteStdout(text);
    outputColumn_ += static_cast<int>(text.size());
  }

 private:
  // Ends by the table's row; `errorNumber` is the status of a run-time error.
  [[noreturn]] void Terminate(Ending ending, int errorNumber = 0);
  void EndPause();
  void PrintTextOnScreen(std::string_view text);
  // The fit rule on redirected output, by its column.
  void FitRedirected(int length) {
    const int room = kColumns - (outputColumn_ - 1);
    if (length > room && outputColumn_ != 1) NewLine();
  }
  // The column after redirected text that holds a CR or LF: apart, so that
  // the common case stays small.
  [[gnu::noinline]] void CountColumnsAfterLineEnd(std::string_view text);
  // Bytes for redirected standard output, without a call when they fit.
  void WriteStdout(std::string_view bytes) {
    if (!stdoutSink_.Append(bytes)) host_.WriteStdout(bytes);
  }
  // The same for a line and its CR LF, in one piece when they fit.
  void WriteStdoutLine(std::string_view line) {
    if (stdoutSink_.AppendLine(line)) return;
    host_.WriteStdout(line);
    host_.WriteStdout("\r\n");
  }

  Host& host_;
  Screen screen_;
  // Redirected standard output goes straight into the host's buffer when it
  // offers room, so no byte written waits anywhere a signal would lose it.
  OutputSink stdoutSink_;
  Keyboard keyboard_;
  const bool stdinRedirected_;
  const bool stdoutRedirected_;
  // Whether the host shows the screen anywhere. Where it does not, nobody
  // sees the cells, and only the cursor, which the fit rule and line entry
  // follow, has to be kept right.
  const bool screenShown_;
  int outputColumn_ = 1;  // column of redirected standard output, for the fit rule
  int emptyPolls_ = 0;    // PollKey calls in a row that found no key, with nothing between them
  // Counts the screen and output operations, so that PollKey sees whether
  // anything happened since the poll before.
  std::uint32_t activity_ = 0;
  std::uint32_t activityAtLastPoll_ = 0;
  ModuleId module_{"        ", 0};
  bool ending_ = false;
};

}  // namespace kestrova::console
