// Redirected output through the console: pieces handed to the host's buffer,
// prepared blocks of lines, and the screen nobody sees.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/memory_host.h"

namespace kestrova::console {
namespace {

using testing::MemoryHost;

// A piece of `size` bytes, each different from its neighbours.
std::string Piece(std::size_t size, char first) {
  std::string piece;
  for (std::size_t i = 0; i < size; ++i) piece += static_cast<char>(first + static_cast<char>(i % 61));
  return piece;
}

// Redirected output whose host offers room in a buffer of the test's.
struct RoomHost : MemoryHost {
  explicit RoomHost(std::size_t size) : buffer(size + 64, '#'), capacity(size) { stdoutTerminal = false; }
  OutputSink StdoutSink() override { return {buffer.data(), capacity, end}; }
  std::string Taken() const { return std::string(buffer.data(), end.load()); }
  std::vector<char> buffer;
  std::size_t capacity;
  std::atomic<std::size_t> end{0};
};

TEST(Transcript, EveryPieceAndLineArrivesWholeAndInOrder) {
  // Every size from empty to well past the short copies, each between two
  // others, so that a copy that writes short, long or out of place shows.
  RoomHost host(8192);
  for (std::size_t size = 0; size <= 200; ++size) {
    host.end = 0;
    Transcript transcript(host);
    const std::string before = Piece(7, 'a');
    const std::string piece = Piece(size, '0');
    const std::string after = Piece(3, 'A');
    transcript.WriteInRow(before);
    transcript.WriteInRow(piece);
    transcript.NewLine();
    transcript.Print(piece);
    transcript.WriteInRow(after);
    const std::string expected = before + piece + "\r\n" + piece + "\r\n" + after;
    ASSERT_EQ(host.Taken(), expected) << size;
    EXPECT_EQ(host.buffer[host.end.load()], '#') << size;
  }
  EXPECT_EQ(host.stdoutBytes, "");
}

TEST(Transcript, ALineGoesInWithItsLineEndOrNotAtAll) {
  RoomHost host(10);
  Transcript transcript(host);
  transcript.Print("123456789");  // 11 bytes for 10: handed to the host
  EXPECT_EQ(host.end.load(), 0u);
  transcript.Print("12345678");  // exactly 10
  EXPECT_EQ(host.Taken(), "12345678\r\n");
  transcript.Print("");  // full
  EXPECT_EQ(host.stdoutBytes, "123456789\r\n\r\n");
}

struct Redirected {
  MemoryHost host;
  Console console;
  Redirected() : host(Both(false)), console(host) {}
  static MemoryHost Both(bool terminal) {
    MemoryHost host;
    host.stdinTerminal = terminal;
    host.stdoutTerminal = terminal;
    host.screenShown = terminal;
    return host;
  }
};

TEST(PrintLines, RedirectedBytesAreThoseOfPrintTextLineByLine) {
  // Column 76 has room for 5 more: the first line of 6 moves to a new line,
  // and no later line does, not even one longer than a row.
  const std::string longLine(85, 'x');
  const std::string block = "abcdef\r\n" + longLine + "\r\n\r\nz\r\n";
  struct Case {
    std::string before;  // written first, without a line end
    std::string expected;
  };
  const std::vector<Case> cases{
      {"", block},
      {std::string(75, '-'), std::string(75, '-') + "\r\n" + block},
      {std::string(74, '-'), std::string(74, '-') + block},
  };
  for (const Case& c : cases) {
    Redirected run;
    run.console.WriteText(c.before);
    run.console.PrintLines(block);
    run.console.WriteText("!");
    EXPECT_EQ(run.host.stdoutBytes, c.expected + "!") << c.before.size();
  }
}

TEST(PrintLines, OnTheScreenEachLineTakesItsRow) {
  MemoryHost host;
  Console console(host);
  console.Locate(3, 5);
  console.PrintLines("one\r\ntwo\r\n");
  EXPECT_EQ(console.screen().RowText(3).substr(0, 8), "    one ");
  EXPECT_EQ(console.screen().RowText(4).substr(0, 4), "two ");
  EXPECT_EQ(console.screen().row(), 5);
  EXPECT_EQ(console.screen().column(), 1);
}

TEST(ClearScreen, BlanksTheScreenWhereverATerminalShowsIt) {
  // Standard output redirected and standard input a terminal: the screen
  // is shown on that terminal, so it is cleared as ever.
  MemoryHost host;
  host.stdoutTerminal = false;
  host.screenShown = true;
  Console console(host);
  console.screen().WriteText("left behind");
  console.ClearScreen();
  EXPECT_EQ(console.screen().RowText(1), std::string(80, ' '));
}

TEST(ClearScreen, HomesTheCursorOfAScreenNobodySees) {
  Redirected run;
  Screen& screen = run.console.screen();
  run.console.Locate(7, 9);
  screen.ShowCursor(CursorShape::kInsert);
  run.console.ClearScreen();
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_FALSE(screen.cursorVisible());
}

}  // namespace
}  // namespace kestrova::console
