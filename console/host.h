// The narrow interface through which the console reaches the outside world:
// the display, the keyboard or redirected standard input, and redirected
// standard output. The real terminal lives in console/host/; tests put an
// in-memory host in its place.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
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
// the host writes out on every ending, signal handlers included. A piece
// appended here is handed over as by WriteStdout, without a call: it is copied
// in and then published by moving the end on with a release store, so a
// handler sees it whole or not at all. Only the program's thread appends and
// flushes; the host resets the end when it has written the buffer out.
class OutputSink {
 public:
  OutputSink() = default;  // no room: every piece goes through WriteStdout
  OutputSink(char* bytes, std::size_t capacity, std::atomic<std::size_t>& end) noexcept
      : bytes_(bytes), capacity_(capacity), end_(&end) {}

  // Appends all of `bytes` and returns true, or nothing and returns false
  // when they do not fit (the caller then hands them to WriteStdout, which
  // makes room). An empty piece is refused as well: its size less one wraps
  // round to the largest, so memcpy never sees a view that may be null.
  bool Append(std::string_view bytes) noexcept {
    // Held in locals: a store through the buffer could otherwise make the
    // compiler read the members again.
    std::atomic<std::size_t>& published = *end_;
    char* const buffer = bytes_;
    const std::size_t end = published.load(std::memory_order_relaxed);
    if (bytes.size() - 1 >= capacity_ - end) return false;
    CopyBytes(buffer + end, bytes.data(), bytes.size());
    published.store(end + bytes.size(), std::memory_order_release);
    return true;
  }

  // The same for `line` and a CR LF after it, in one piece: both, or
  // nothing and false.
  bool AppendLine(std::string_view line) noexcept {
    std::atomic<std::size_t>& published = *end_;
    char* const buffer = bytes_;
    const std::size_t end = published.load(std::memory_order_relaxed);
    if (line.size() + 2 > capacity_ - end) return false;
    CopyBytes(buffer + end, line.data(), line.size());
    buffer[end + line.size()] = '\r';
    buffer[end + line.size() + 1] = '\n';
    published.store(end + line.size() + 2, std::memory_order_release);
    return true;
  }

 private:
  // Most pieces are short (a figure, an answer, a prompt, a line end, a row
  // of blanks): those are copied in a few overlapping words each, without a
  // call.
  static void CopyBytes(char* to, const char* from, std::size_t size) noexcept {
    if (size > 16 && size <= 128) {
      for (std::size_t at = 0; at + 16 < size; at += 16) CopyWord<Bytes16>(to + at, from + at);
      CopyWord<Bytes16>(to + size - 16, from + size - 16);
    } else if (size >= 8 && size <= 16) {
      CopyWord<std::uint64_t>(to, from);
      CopyWord<std::uint64_t>(to + size - 8, from + size - 8);
    } else if (size >= 4 && size < 8) {
      CopyWord<std::uint32_t>(to, from);
      CopyWord<std::uint32_t>(to + size - 4, from + size - 4);
    } else if (size >= 2 && size < 4) {
      CopyWord<std::uint16_t>(to, from);
      CopyWord<std::uint16_t>(to + size - 2, from + size - 2);
    } else if (size < 2) {
      if (size == 1) *to = *from;
    } else {
      std::memcpy(to, from, size);
    }
  }
  struct Bytes16 {
    std::uint64_t words[2];
  };
  template <class Word>
  static void CopyWord(char* to, const char* from) noexcept {
    Word word;
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
  }

  // No room is a buffer of size zero, so Append needs no test for it; it
  // refuses every piece, and these are never written.
  static inline char noBytes_[1]{};
  static inline std::atomic<std::size_t> noEnd_{0};

  char* bytes_ = noBytes_;
  std::size_t capacity_ = 0;
  std::atomic<std::size_t>* end_ = &noEnd_;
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

  // Drops what has been typed on the terminal but not yet read.
  virtual void DiscardTypeahead() = 0;

  // Sleeps without using the processor.
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  // Puts the terminal back as it was found: modes, colours, cursor (visible,
  // default shape, below what was drawn). Safe to call more than once.
  virtual void Restore(const Screen& screen) = 0;
};

}  // namespace kestrova::console
