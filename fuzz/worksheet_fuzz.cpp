// Runs the whole worksheet on an in-memory host, typing the fuzzer's bytes as
// keys until they run out, and checks that the run ends as a run may: with a
// known status, the terminal restored, and the report that status stands for
// on the screen or on standard output.
//
// The first byte chooses the setting: bit 0 standard input redirected (each
// byte is one key), bit 1 standard output redirected, bit 2 UTF-8, bit 3
// input pauses after each piece (a sequence cut there is taken as it stands);
// its high four bits how many bytes arrive at a time. On a terminal the bytes go
// through the key decoder, and once they run out the terminal is gone.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/errors.h"
#include "console/host/key_decoder.h"
#include "tests/support/memory_host.h"
#include "worksheet/modules.h"

namespace {

namespace console = kestrova::console;
using console::InputStatus;
using console::Key;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "worksheet ending broken: %s\n", what);
  std::abort();
}

// Delivers the keys a piece at a time; a read that would wait once they are
// all used up finds the input ended (redirected) or the terminal gone.
class ScriptedHost : public kestrova::testing::MemoryHost {
 public:
  std::deque<std::deque<Key>> pieces;

  InputStatus ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) override {
    if (!pieces.empty()) {
      keys.insert(keys.end(), pieces.front().begin(), pieces.front().end());
      pieces.pop_front();
      return InputStatus::kOk;
    }
    if (timeout.count() == 0 && stdinTerminal) return InputStatus::kOk;
    return stdinTerminal ? InputStatus::kTerminalLost : InputStatus::kEndOfInput;
  }
  // Keys not yet delivered have not been typed yet: nothing to drop.
  void DiscardTypeahead() override {}
};

// The rows one after another, so that a text wrapped from one row onto the
// next reads whole.
std::string ScreenText(const console::Screen& screen) {
  std::string text;
  for (int row = 1; row <= console::kRows; ++row) text += screen.RowText(row);
  return text;
}

constexpr std::chrono::milliseconds KeyDecoderPause() { return console::host::KeyDecoder::kMaxEscWait; }

bool KnownStatus(int status) {
  if (status == console::exit_status::kNormal || status == console::exit_status::kBreak ||
      status == console::exit_status::kTerminalLost || status == console::exit_status::kUtf16Input) {
    return true;
  }
  return console::ErrorMessage(status) != console::ErrorMessage(-1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t piece = 1 + (flags >> 4);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  ScriptedHost host;
  host.stdinTerminal = (flags & 1) == 0;
  host.stdoutTerminal = (flags & 2) == 0;
  console::host::KeyDecoder decoder((flags & 4) != 0);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    std::deque<Key> keys;
    const std::string_view part = bytes.substr(at, piece);
    if (host.stdinTerminal) {
      decoder.Feed(part, keys);
      if ((flags & 8) != 0 || at + piece >= bytes.size()) decoder.Quiet(KeyDecoderPause(), keys);
    } else {
      for (char byte : part) keys.push_back(Key::Char(static_cast<std::uint8_t>(byte)));
    }
    host.pieces.push_back(std::move(keys));
  }

  console::Console program(host);
  const int status = program.Run(kestrova::worksheet::KESTROVA);

  Check(KnownStatus(status), "an exit status of no known ending");
  if (status == console::exit_status::kUtf16Input) {
    // Said on standard error alone; refused before anything was shown, or
    // given back as at any other ending.
    Check(host.stderrBytes == console::RuleOf(console::Ending::kUtf16Input).message, "UTF-16 input not said");
    Check(host.restores >= 1 || (host.presents == 0 && host.stdoutBytes.empty()), "the terminal was not restored");
    return 0;
  }
  Check(host.restores >= 1, "the terminal was not restored");
  const std::string shown = ScreenText(program.screen()) + host.stdoutBytes;
  if (status == console::exit_status::kBreak) Check(shown.find("*Break*") != std::string::npos, "no *Break*");
  if (status != console::exit_status::kNormal && status != console::exit_status::kBreak &&
      status != console::exit_status::kTerminalLost) {
    Check(shown.find(console::ErrorMessage(status)) != std::string::npos, "no report of the error");
  }
  return 0;
}
