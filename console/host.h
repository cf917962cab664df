// The narrow interface through which the console reaches the outside world:
// the display, the keyboard or redirected standard input, and redirected
// standard output. The real terminal lives in console/host/; tests put an
// in-memory host in its place.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "console/host_fault.h"
#include "console/keys.h"
#include "console/screen.h"

namespace kestrova::console {

enum class InputStatus {
  kOk,
  kEndOfInput,    // redirected standard input is exhausted
  kTerminalLost,  // the terminal hung up, or reading or writing it failed
};

// Room for redirected standard output inside the host's own buffer, the one
// the host writes out on every ending, signal handlers included: `capacity`
// bytes at `bytes`, the first `*end` of them taken. The console's transcript
// copies a piece in behind them and then publishes it by moving the end on
// with a release store, so a handler sees it whole or not at all. Only the
// program's thread appends; the host resets the end when it has written the
// buffer out. A sink without an end offers no room.
struct OutputSink {
  OutputSink() = default;
  OutputSink(char* room, std::size_t size, std::atomic<std::size_t>& taken) noexcept
      : bytes(room), capacity(size), end(&taken) {}

  char* bytes = nullptr;
  std::size_t capacity = 0;
  std::atomic<std::size_t>* end = nullptr;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual bool stdinIsTerminal() const = 0;
  virtual bool stdoutIsTerminal() const = 0;

  // Brings the display up to date with `screen` in one write. Called when the
  // program is about to wait and when it ends; cheap when nothing changed. The
  // host may keep the reference to repaint on its own (after a resize, say).
  virtual void Present(const Screen& screen) = 0;

  // Bytes for redirected standard output (text, bell, reports). Buffered; the
  // host flushes before it waits for input and when the program ends.
  virtual void WriteStdout(std::string_view bytes) = 0;

  // Where redirected standard output may be appended directly, for as long
  // as the host lives; the same bytes, in the same order, as WriteStdout
  // would take. A host without such a buffer offers no room.
  virtual OutputSink StdoutSink() { return {}; }

  // Sounds the bell on the terminal with the next update.
  virtual void Bell() = 0;

  // Appends the keys that have arrived to `keys`: decoded terminal keys, or one
  // character key per byte of redirected standard input. Waits up to
  // `timeout` for the first one; zero does not wait, a negative timeout waits
  // as long as it takes. kOk may come with no key when the time ran out.
  virtual InputStatus ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) = 0;

  // Redirected standard input only: appends the bytes that have arrived to
  // `bytes`, the input ReadKeys gives as one character key per byte, with
  // the same waits and statuses. Taken as bytes, a file of answers is never
  // turned into keys and back. This default takes the keys of ReadKeys.
  virtual InputStatus ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds timeout) {
    std::deque<Key> keys;
    const InputStatus status = ReadKeys(keys, timeout);
    for (const Key key : keys) bytes.push_back(static_cast<char>(key.code));
    return status;
  }

  // False when the screen is shown nowhere (neither standard input nor
  // output is a terminal): the console may then leave out the cells that
  // only echo redirected answers, or blank a cleared screen, since no one
  // will ever see them.
  virtual bool showsScreen() const { return true; }

  // One line for the user on standard error, its line end included. A host
  // whose standard error is the terminal that shows the screen holds it
  // until the terminal is given back, so that it never writes over the
  // screen. A host without a standard error drops it.
  virtual void WriteStderr(std::string_view /*line*/) {}

  // One finished analysis: its answers as taken, in the order they were
  // asked, then its yearly results. Only a host that writes a table of
  // results (ResultsTableHost) does anything with them.
  virtual void RecordAnalysis(std::span<const float> /*figures*/) {}

  // Drops what has been typed on the terminal but not yet read.
  virtual void DiscardTypeahead() = 0;

  // Sleeps without using the processor.
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  // Brings the display up to date with `screen`, then puts the terminal
  // back as it was found: modes, colours, cursor (visible, default shape,
  // below what was drawn). Safe to call more than once.
  virtual void Restore(const Screen& screen) = 0;
};

}  // namespace kestrova::console
