// The real terminal host with its standard input and output redirected: the
// input a pipe that the fuzzer fills in pieces of arbitrary sizes (so the
// host's reads come in those sizes), the output a file. Checks that every
// byte arrives as one character key, in order, none lost or doubled, that the
// end of the input is reported only after the last byte, and that what the
// program writes reaches the file whole and in order, however the pieces
// fall against the pending buffer's size.
//
// The input is a list of records: a size byte pair, then that many bytes,
// fed to the pipe (an odd first size byte writes them to the output instead).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "console/host.h"
#include "console/host/tty_host.h"

namespace {

using kestrova::console::InputStatus;
using kestrova::console::Key;
using kestrova::console::host::TtyHost;
using kestrova::console::host::TtyHostOptions;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "redirected run broken: %s\n", what);
  std::abort();
}

std::string ReadAll(int fd) {
  std::string text;
  char bytes[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t count; (count = ::read(fd, bytes, sizeof bytes)) > 0;) text.append(bytes, static_cast<std::size_t>(count));
  return text;
}

// Takes keys until `expected` holds all that was fed.
void TakeKeys(TtyHost& host, std::deque<Key>& keys, std::size_t expected) {
  for (int tries = 0; keys.size() < expected; ++tries) {
    Check(tries < 1000, "fed bytes never arrived");
    Check(host.ReadKeys(keys, std::chrono::milliseconds(0)) == InputStatus::kOk, "not ok while bytes wait");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int ends[2];
  if (::pipe(ends) != 0) std::abort();
  char outPath[] = "/tmp/kestrova-fuzz-out-XXXXXX";
  const int out = ::mkstemp(outPath);
  Check(out >= 0, "no output file");
  ::unlink(outPath);
  std::string fed;
  std::string written;
  std::deque<Key> keys;
  {
    TtyHostOptions options;
    options.input = ends[0];
    options.output = out;
    options.environment = [](const char* name) -> const char* {
      return std::string_view(name) == "TERM" ? "xterm" : nullptr;
    };
    options.handleSignals = false;
    TtyHost host(options);
    Check(!host.stdinIsTerminal() && !host.stdoutIsTerminal(), "a terminal where there is none");
    std::size_t at = 0;
    while (at + 2 <= size) {
      const bool toOutput = (data[at] & 1) != 0;
      // Up to 32 KiB a piece: within what the pipe holds, so one write never waits.
      const std::size_t length = std::min<std::size_t>((std::size_t{data[at]} << 7 | data[at + 1]) & 0x7FFF, size - at - 2);
      const std::string_view piece(reinterpret_cast<const char*>(data + at + 2), length);
      at += 2 + length;
      if (toOutput) {
        host.WriteStdout(piece);
        written += piece;
        continue;
      }
      Check(::write(ends[1], piece.data(), piece.size()) == static_cast<ssize_t>(piece.size()), "pipe full");
      fed += piece;
      TakeKeys(host, keys, fed.size());
    }
    ::close(ends[1]);
    Check(host.ReadKeys(keys, std::chrono::milliseconds(-1)) == InputStatus::kEndOfInput, "no end after the last byte");
    Check(keys.size() == fed.size(), "keys after the end");
    for (std::size_t i = 0; i < fed.size(); ++i) {
      Check(keys[i] == Key::Char(static_cast<std::uint8_t>(fed[i])), "a key that is not its byte");
    }
  }  // the host writes out what is pending as it goes
  Check(ReadAll(out) == written, "the output is not what was written");
  ::close(ends[0]);
  ::close(out);
  return 0;
}
