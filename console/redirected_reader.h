// The plain reader: standard input that is not the terminal (a file or a
// pipe), as line entry and key polls take it. It is chosen once, when the
// console starts, in place of the keyboard and its typed runs. Its rules:
//
// - Each byte is one key, the character key with that code, fed to the line
//   editor by itself: there are no typed runs, so what a line gives never
//   depends on how the reads split the input.
// - Control bytes are the editor's control keys (its key table): 8 is
//   Backspace, 27 and 21 erase the line, 5 erases to its end, 3 breaks
//   (EndOnBreak), 9 is a Tab, 18 switches insert mode, 20 the function-key
//   line, and 2, 6, 11, 14, 28 and 29 move the cursor; 1, 4, 15 to 17, 19
//   and 22 to 26 are typed and shown by their glyphs; 7, 12, 30 and 31 sound
//   the bell; 0 and 253 do nothing. Every other byte is a typed character.
// - A long line: a typed byte that would make the line longer than 255
//   characters is refused by itself, with the bell, and the line goes on; a
//   Tab whose blanks would pass 255 is refused whole, with the bell.
// - Line ends: CR ends the line, and so does LF. An LF right after a CR is no
//   key at all, wherever a read splits the pair: CR LF is one line end, for
//   key polls too. This class is the one place that knows it.
// - The end of the input inside a line: the cursor passes to the end of the
//   line and "Input past end of file" is raised. At a key poll the caller
//   ends the program.
// - A UTF-8 byte-order mark (EF BB BF) at the very start of the input is
//   read as nothing: no answer begins with it. A UTF-16 mark (FF FE or FE FF)
//   there ends the program (the kUtf16Input ending, said on standard error):
//   every other byte of such a file would be a key of its own.
// - inputLine(): the 1-based number of the input line that the last line
//   handed back lay on; LF, CR and CR LF each end one input line.
//
// A line that the buffer already holds whole (typed characters only, at most
// 255 of them, then its line end) is taken at once, without an editor: a
// fast path that must equal ReadKeyByKey, feeding its bytes one by one. The
// exact-only build (KESTROVA_EXACT_ONLY) takes every line key by key.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include "console/std_bridge.h"
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/keys.h"
#include "console/screen.h"

namespace kestrova::console {

class Console;

class RedirectedReader {
 public:
  RedirectedReader(Host& host, const Screen& screen) noexcept : host_(host), screen_(screen) {}

  // One line, edited by its bytes as keys. The view lasts until the reader
  // is next used.
  std::string_view ReadLine(Console& console, std::source_location where);

  // The next byte, waiting for it as long as it takes (the display is
  // brought up to date first); nothing once the input has ended. The LF of a
  // CR LF pair is passed over.
  std::optional<std::uint8_t> TakeByte();

  // The line-end rule, here alone: CR and LF each end a line, and an LF
  // right after a CR is the second half of the same line end.
  static constexpr bool IsLineEnd(std::uint8_t byte) noexcept { return byte == '\r' || byte == '\n'; }

  // The key a byte is in line entry: a line end is Enter.
  static constexpr Key KeyOf(std::uint8_t byte) noexcept {
    return Key::Char(IsLineEnd(byte) ? static_cast<std::uint8_t>('\r') : byte);
  }

  int inputLine() const noexcept { return inputLine_; }

  // Takes in what input is ready, without waiting and without bringing the
  // display up to date, and judges its start: a file whose start marks it as
  // UTF-16 is refused before anything is shown (ProgramEnd is thrown). A
  // pipe whose first bytes come later is judged when they come.
  void LookAtTheStart();

 private:
  std::string_view ReadKeyByKey(Console& console, std::source_location where);
  // The fast path: a whole line the buffer holds, taken with its line end.
  std::optional<std::string_view> TakeWholeLine() noexcept;
  // Counts a line end taken, and remembers a CR for the LF that may follow.
  void Took(std::uint8_t byte) noexcept {
    lastWasCarriageReturn_ = byte == '\r';
    if (IsLineEnd(byte)) ++lineEnds_;
  }
  // Passes over the LF of a CR LF pair when it is the next byte held.
  bool PassedOverSecondHalf() noexcept {
    if (!lastWasCarriageReturn_ || Held() == 0 || bytes_[next_] != '\n') return false;
    lastWasCarriageReturn_ = false;
    ++next_;
    return true;
  }
  void SkipByteOrderMark();
  // Whether what has arrived is the beginning of a byte-order mark, not yet whole.
  bool MarkMayFollow() const noexcept;
  void TakeByteOrderMark();
  void Fetch();
  std::size_t Held() const noexcept { return bytes_.size() - next_; }
  std::string_view Waiting() const noexcept { return {bytes_.data() + next_, Held()}; }

  Host& host_;
  const Screen& screen_;
  // The bytes read and not yet taken are bytes_ from next_ on; the host
  // appends what it reads straight after them.
  std::vector<char> bytes_;
  std::size_t next_ = 0;
  std::string line_;  // a line built key by key, held for the view handed back
  bool ended_ = false;
  bool atStart_ = true;  // the byte-order mark is still to be looked for
  bool lastWasCarriageReturn_ = false;
  int lineEnds_ = 0;   // line ends taken, a CR LF pair counted once
  int inputLine_ = 0;  // of the last line handed back
};

}  // namespace kestrova::console
