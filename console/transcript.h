// Redirected standard output as the console writes it: the counterpart of
// the screen model when standard output is not the terminal, chosen once by
// the console. Text goes out as it is and each new row as CR LF; the
// transcript keeps the column that the fit rule counts there (1 after each
// new row, one more for each character written); a bell takes no column. An
// answer is echoed behind its prompt once its line is finished.
//
// The bytes go straight into the host's own buffer where the host offers
// room (Host::StdoutSink), so that none waits anywhere a signal would lose
// it, and through Host::WriteStdout otherwise; either way in the order
// written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/host.h"
#include "console/screen.h"

namespace kestrova::console {

class Transcript {
 public:
  explicit Transcript(Host& host) noexcept;
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  int column() const noexcept { return column_; }

  // The fit rule by the transcript's column: a new row first when a text of
  // `length` does not fit in what is left of the row, unless in column 1.
  void Fit(int length) {
    if (length > kColumns - (column_ - 1) && column_ != 1) NewLine();
  }

  void NewLine() {
    Append("\r\n");
    column_ = 1;
  }

  // Text that may hold CR or LF (terminal text does): only what follows the
  // last CR counts, and LF takes no column.
  void Write(std::string_view text);

  // Text known to hold no CR or LF, as an answer: the column moves on by its
  // length, with nothing to look for.
  void WriteInRow(std::string_view text) {
    Append(text);
    column_ += static_cast<int>(text.size());
  }

  // Fit, the text and a new row: the text and its CR LF in one piece. The
  // line end puts the column back to 1 whatever the text holds, so there is
  // nothing in it to count.
  void Print(std::string_view text) {
    Fit(static_cast<int>(text.size()));
    AppendLine(text);
    column_ = 1;
  }

  // The lines of `block`, each ended by CR LF (the last one too), as Print
  // of each, in one piece: every line after the first begins in column 1,
  // where the fit rule never starts a new row, so only the first is fitted.
  void PrintLines(std::string_view block);

  void Bell() { Append("\a"); }

 private:
  // Appends to the host's buffer when the piece fits, without a call; else
  // hands it to the host, which makes room.
  void Append(std::string_view bytes) {
    if (!AppendToRoom(bytes)) host_.WriteStdout(bytes);
  }
  void AppendLine(std::string_view line) {
    if (AppendLineToRoom(line)) return;
    host_.WriteStdout(line);
    host_.WriteStdout("\r\n");
  }
  // Copies in, then publishes by moving the end on with a release store.
  // An empty piece is refused as well: its size less one wraps round to the
  // largest, so the copy never sees a view that may be null.
  bool AppendToRoom(std::string_view bytes) noexcept {
    // Held in locals: a store through the buffer could otherwise make the
    // compiler read the members again.
    std::atomic<std::size_t>& published = *end_;
    char* const buffer = room_;
    const std::size_t end = published.load(std::memory_order_relaxed);
    if (bytes.size() - 1 >= capacity_ - end) return false;
    CopyShort(buffer + end, bytes.data(), bytes.size());
    published.store(end + bytes.size(), std::memory_order_release);
    return true;
  }
  bool AppendLineToRoom(std::string_view line) noexcept {
    std::atomic<std::size_t>& published = *end_;
    char* const buffer = room_;
    const std::size_t end = published.load(std::memory_order_relaxed);
    if (line.size() + 2 > capacity_ - end) return false;
    CopyShort(buffer + end, line.data(), line.size());
    buffer[end + line.size()] = '\r';
    buffer[end + line.size() + 1] = '\n';
    published.store(end + line.size() + 2, std::memory_order_release);
    return true;
  }

  // std::memcpy, which it must equal (and is, in the exact-only build). Most
  // pieces are short (a figure, an answer, a prompt, a line end): those are
  // copied in a few overlapping words each, without a call.
  static void CopyShort(char* to, const char* from, std::size_t size) noexcept {
#if KESTROVA_EXACT_ONLY
    if (size != 0) std::memcpy(to, from, size);
#else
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
#endif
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

  Host& host_;
  // The host's room; none is a room of size zero, which refuses every
  // piece, so appending needs no test for it.
  char* room_ = nullptr;
  std::size_t capacity_ = 0;
  std::atomic<std::size_t> noEnd_{0};
  std::atomic<std::size_t>* end_ = &noEnd_;
  int column_ = 1;
};

}  // namespace kestrova::console
