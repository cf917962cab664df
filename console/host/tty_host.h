// The real terminal: raw mode on the tty, the display drawn with escape
// sequences, keys decoded from what the terminal sends, signals, and the
// restore that every ending passes through.
#pragma once

#include <unistd.h>

#include <memory>

#include "console/host.h"
#include "console/host/terminal_traits.h"

namespace kestrova::console::host {

struct TtyHostOptions {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  // Where LC_ALL, LC_CTYPE, LANG and TERM are looked up; empty: the process's
  // environment.
  EnvironmentLookup environment;
  // Handle the signals that end the program (restoring the terminal and
  // writing out pending output first), SIGTSTP, SIGCONT and SIGWINCH. Only one
  // host at a time may do so.
  bool handleSignals = true;
  // False: the screen is shown nowhere, and a terminal on standard output
  // takes plain text, as a file would (a table of results in place of the
  // transcript). Standard input is then never the terminal.
  bool showScreen = true;
  // Standard error, for the lines the console says there.
  int error = STDERR_FILENO;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no
// file the program opens later takes its number: a closed standard input
// reads as empty, a closed standard output discards. Call before anything
// else is opened.
void OpenClosedStandardDescriptors() noexcept;

// With TERM=dumb and standard input or output on a terminal, the constructor
// throws HostFault (kNoControlSequences) before it changes anything. A failed
// write of redirected standard output or a failed read of redirected
// standard input throws HostFault too.
class TtyHost final : public Host {
 public:
  TtyHost();   // takes the terminal: raw mode, signal handlers
  explicit TtyHost(TtyHostOptions options);
  ~TtyHost() override;  // restores it if that has not happened yet
  TtyHost(const TtyHost&) = delete;
  TtyHost& operator=(const TtyHost&) = delete;

  bool stdinIsTerminal() const override;
  bool stdoutIsTerminal() const override;
  void Present(const Screen& screen) override;
  void WriteStdout(std::string_view bytes) override;
  OutputSink StdoutSink() override;
  void Bell() override;
  InputStatus ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) override;
  InputStatus ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds timeout) override;
  bool showsScreen() const override;
  void WriteStderr(std::string_view line) override;
  void DiscardTypeahead() override;
  void Sleep(std::chrono::milliseconds duration) override;
  void Restore(const Screen& screen) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kestrova::console::host
