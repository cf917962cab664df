// The console: the operations the worksheet calls, on one screen model, one
// keyboard buffer and one host. All console state lives in this object.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include "console/std_bridge.h"
#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/redirected_reader.h"
#include "console/screen.h"
#include "console/transcript.h"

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
  // Inline, where the worksheet calls it: batch runs print most of their
  // lines so.
  void PrintText(std::string_view text) {
    ++activity_;
    if (stdoutRedirected_) {
      transcript_.Print(text);
    } else {
      PrintTextOnScreen(text);
    }
  }
  // The lines of `block`, each ended by CR LF (the last one too), printed
  // one after another as by PrintText.
  void PrintLines(std::string_view block);
  void Beep();

  // --- Number display ------------------------------------------------------
  void PrintNumber(float figure);

  // --- Prompted line entry and numeric entry ---------------------------------
  void InputText(std::string_view prompt, std::string& answer, Where where = Where::current());
  void InputNumber(std::string_view prompt, float& figure, Where where = Where::current());

  // --- Key polling ---------------------------------------------------------
  KeyText PollKey();

  // --- Refusals, for answers from a file or a pipe ------------------------
  // Where standard input is not the terminal, each refused answer is named
  // on standard error with its line in the input (refusals.cpp); elsewhere
  // these do nothing. Line entry notes every answer it takes, with its
  // prompt (the program's own text, which lasts as long as it runs), and
  // whether its converter took it.
  void NoteAnswer(std::string_view prompt, std::string_view line);
  void AcceptAnswer() noexcept;
  // The line just noted, which its converter refused: its line number, its
  // text, `why` and its prompt.
  void ReportRefusedEntry(std::string_view why) { ReportRefused(entered_, why); }
  // The last answer accepted, which the worksheet refuses: the same, with
  // `why` such as "is not greater than 0".
  void ReportRefused(std::string_view why) { ReportRefused(accepted_[latestAccepted_], why); }
  // The last two answers accepted, refused together: their lines and texts, and `why`.
  void ReportRefusedPair(std::string_view why);

  // --- Results --------------------------------------------------------------
  // A finished analysis's answers and results, for a table of results.
  void RecordAnalysis(std::initializer_list<float> figures) { host_.RecordAnalysis({figures.begin(), figures.size()}); }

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

  // The plain reader of redirected standard input (used only when it is
  // redirected).
  RedirectedReader& redirectedReader() noexcept { return reader_; }
  // The 1-based number of the input line that the last answer taken from
  // redirected standard input lay on (LF, CR and CR LF each end a line); 0
  // before the first. For reports that name the line of a refused answer.
  int inputLineNumber() const noexcept { return reader_.inputLine(); }

  // Text for the user outside the screen operations (reports, "*Break*", the
  // end pause): teletype output on the screen, or bytes on redirected output.
  void WriteTerminalText(std::string_view text);

  // A finished answer behind its prompt, on redirected output only (the
  // screen shows it as it was typed).
  void EchoAnswer(std::string_view line) {
    if (stdoutRedirected_) transcript_.WriteInRow(line);
  }

 private:
  struct TakenAnswer {
    std::string_view prompt;
    std::string text;
    int line = 0;
  };
  void ReportRefused(const TakenAnswer& answer, std::string_view why);
  // The fatal report, of these parts, on standard error too, with its input
  // line; left out when there is no memory to make it.
  void ReportFatal(std::initializer_list<std::string_view> parts) noexcept;
  // Ends by the table's row; `errorNumber` is the status of a run-time error.
  [[noreturn]] void Terminate(Ending ending, int errorNumber = 0);
  void EndPause();
  void PrintTextOnScreen(std::string_view text);

  Host& host_;
  Screen screen_;
  Keyboard keyboard_;
  const bool stdinRedirected_;
  const bool stdoutRedirected_;
  // Whether the host shows the screen anywhere. Where it does not, nobody
  // sees the cells, and only the cursor, which the fit rule and line entry
  // follow, has to be kept right.
  const bool screenShown_;
  // Where output goes instead of the screen, and input comes from instead
  // of the keyboard, when they are redirected: chosen once, by the flags.
  Transcript transcript_;
  RedirectedReader reader_;
  int emptyPolls_ = 0;    // PollKey calls in a row that found no key, with nothing between them
  // Counts the screen and output operations, so that PollKey sees whether
  // anything happened since the poll before.
  std::uint32_t activity_ = 0;
  std::uint32_t activityAtLastPoll_ = 0;
  ModuleId module_{"        ", 0};
  bool ending_ = false;
  // From redirected input, for the refusals' reports: the line last entered,
  // and the last two its converters accepted (latestAccepted_ indexes the newer).
  TakenAnswer entered_;
  std::array<TakenAnswer, 2> accepted_{};
  std::size_t latestAccepted_ = 0;
};

// Appends `answer` in double quotes, each byte that is not printable ASCII
// (control bytes, DEL, bytes from 0x80 up) written as \xHH.
void AppendQuotedAnswer(std::string& text, std::string_view answer);

}  // namespace kestrova::console
