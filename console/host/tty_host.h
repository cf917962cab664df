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
  // Handle SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE, SIGTSTP, SIGCONT and
  // SIGWINCH. Only one host at a time may do so.
  bool handleSignals = true;
};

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
  void Bell() override;
  InputStatus ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) override;
  void DiscardTypeahead() override;
  void Sleep(std::chrono::milliseconds duration) override;
  void Restore(const Screen& screen) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kestrova::console::host
