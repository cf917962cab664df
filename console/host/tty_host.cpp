#include "console/host/tty_host.h"

#include <unistd.h>

#include <thread>

namespace kestrova::console::host {

// Placeholder until the terminal host lands: redirected-style I/O only.
struct TtyHost::State {};

TtyHost::TtyHost() : state_(std::make_unique<State>()) {}
TtyHost::~TtyHost() = default;
bool TtyHost::stdinIsTerminal() const { return false; }
bool TtyHost::stdoutIsTerminal() const { return false; }
void TtyHost::Present(const Screen&) {}
void TtyHost::WriteStdout(std::string_view bytes) { (void)!::write(1, bytes.data(), bytes.size()); }
void TtyHost::Bell() {}
InputStatus TtyHost::ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds) {
  unsigned char byte = 0;
  if (::read(0, &byte, 1) != 1) return InputStatus::kEndOfInput;
  keys.push_back(Key::Char(byte));
  return InputStatus::kOk;
}
void TtyHost::DiscardTypeahead() {}
void TtyHost::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }
void TtyHost::Restore(const Screen&) {}

}  // namespace kestrova::console::host
