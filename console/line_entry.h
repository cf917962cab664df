// Prompted line entry: the prompt, the line editor, and the converters that
// accept or refuse the finished line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include "console/std_bridge.h"
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "console/console.h"
#include "console/errors.h"
#include "console/keys.h"
#include "console/screen.h"

namespace kestrova::console {

inline constexpr std::size_t kMaxLineLength = 255;
inline constexpr std::size_t kMaxTypedRun = 16;

// The character codes that the key table types (those a line of redirected
// input is checked against, one look-up per character).
extern const std::array<bool, 256> kTypedCharacters;

// The editor of one line, fed one key at a time. It keeps no row or column:
// the text starts in the cell where the cursor stood when the editor was made,
// and the editor moves the console's cursor by writing characters and by
// single steps back.
class LineEditor {
 public:
  enum class Outcome { kGoOn, kDone, kBreak };

  // Starts at the cursor; a cursor past the end of a row moves to column 1 of
  // the next row first. Typed characters gather in runs of up to `runLimit`
  // (1: each goes in by itself).
  explicit LineEditor(Console& console, std::size_t runLimit = kMaxTypedRun) noexcept;

  // Handles one key. Typed characters only join the typed run; every other key
  // puts the run into the line before it acts.
  Outcome Feed(Key key);

  // Puts the typed run into the line as one block with one redisplay.
  void PutRun();

  // Typed characters already waiting in `keyboard` join the typed run at
  // once, as feeding them one by one would add them.
  void TakeTypedAhead(Keyboard& keyboard);

  // Typed characters, at most kMaxLineLength, into a line still empty, as
  // feeding their keys one by one leaves it in overwrite mode: written from
  // the start, the cursor at the end, and the cursor last shown in the
  // overwrite shape.
  void PutTyped(std::string_view typed) noexcept;

  // Moves the cursor to the end of the line on the screen.
  void PassToEnd() noexcept { MoveTo(length_); }

  // Ends the entry, on Enter, a break or the end of the input: the run put
  // in, the cursor to the end of the line, and the answer echoed behind its
  // prompt on redirected output.
  void Finish();

  std::string_view line() const noexcept { return {text_.data(), length_}; }
  std::size_t index() const noexcept { return index_; }
  bool insertMode() const noexcept { return insert_; }
  CursorShape cursorShape() const noexcept { return insert_ ? CursorShape::kInsert : CursorShape::kNormal; }

 private:
  Outcome Type(char ch);
  void PutBlock(const char* chars, std::size_t count);
  void EraseAt(std::size_t at) noexcept;
  void Backspace() noexcept;
  void Delete() noexcept;
  void Tab();
  void Right();
  void Erase(std::size_t from) noexcept;
  std::size_t WordLeft() const noexcept;
  std::size_t WordRight() const noexcept;

  void Write(std::size_t from, std::size_t to) noexcept;
  void StepBack(std::size_t steps) noexcept;
  void MoveTo(std::size_t target) noexcept;
  void Redisplay(std::size_t from, std::size_t oldLength, std::size_t target) noexcept;
  void KeepOffColumn81() noexcept;

  Console& console_;
  Screen& screen_;
  // Only the first length_ (runLength_) characters are ever read, so the
  // arrays are left unfilled: an editor is made for every answer.
  std::array<char, kMaxLineLength> text_;
  std::size_t length_ = 0;
  std::size_t index_ = 0;
  bool insert_ = false;
  std::array<char, kMaxTypedRun> run_;
  std::size_t runLength_ = 0;
  std::size_t runLimit_;
};

// Reads one line with the editor: typed on the keyboard, or from redirected
// standard input by the plain reader (console/redirected_reader.h), chosen
// when the console starts. Ctrl-C and Ctrl-Break end the program through
// EndOnBreak; the end of redirected input raises "Input past end of file" at
// `where`. The view lasts until the input is next read or the next line is
// entered.
std::string_view EditLine(Console& console, std::source_location where = std::source_location::current());

// The converter of InputText: one answer, bare or in double quotes.
std::optional<std::string> TextRule(std::string_view line);

// Why a line is refused, as the report on standard error says it: after the
// line's text when the converter gives nothing (`refused`, such as "is not a
// number"), or after the error it raised.
std::string RefusalReason(std::string_view refused, int errorNumber);

// Prompt, line, new row, conversion; a refused line is reported and asked
// again. `converter` takes the finished line and gives an optional value; a
// RuntimeError it raises is reported by its message before "Redo from start".
// From redirected input, a refused line is named on standard error too, with
// `refused` or the error as its reason.
template <class Converter>
auto PromptedEntry(Console& console, std::string_view prompt, Converter&& converter,
                   std::string_view refused = "is refused",
                   std::source_location where = std::source_location::current())
    -> typename std::invoke_result_t<Converter&, std::string_view>::value_type {
  for (;;) {
    console.WriteText(prompt);
    const std::string_view line = EditLine(console, where);
    console.NoteAnswer(prompt, line);
    console.NewLine();
    int errorNumber = 0;
    try {
      if (auto value = converter(line)) {
        console.AcceptAnswer();
        return *std::move(value);
      }
    } catch (const RuntimeError& raised) {
      console.NewLine();
      console.WriteText(ErrorMessage(raised.number()));
      errorNumber = raised.number();
    }
    if (console.stdinRedirected()) console.ReportRefusedEntry(RefusalReason(refused, errorNumber));
    console.NewLine();
    console.WriteText("Redo from start");
    console.NewLine();
  }
}

}  // namespace kestrova::console
