// The real terminal: raw mode on the tty, the display drawn with escape
// sequences, keys decoded from what the terminal sends, signals, and the
// restore that every ending passes through.
#pragma once

#include <memory>

#include "console/host.h"

namespace kestrova::console::host {

class TtyHost final : public Host {
 public:
  TtyHost();   // takes the terminal: raw mode, signal handlers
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
