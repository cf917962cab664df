// Writing output that may have to wait on its reader (a pipe, a socket, a
// terminal) without ever blocking while the signal handlers are held off,
// and the redirected standard output that waits to be written. One write
// step serves the program's flush, the restore and the signal handlers.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace kestrova::console::host {

// How a descriptor is written so that one step never waits.
enum class WriteWay : unsigned char {
  kFile,         // a regular file: takes every write at once; or a descriptor
                 // not open for writing, which refuses every write at once
  kSocket,       // send() with MSG_DONTWAIT on each write
  kNonBlocking,  // a description of its own, opened without blocking
  kPipe,         // room awaited first, then no more than PIPE_BUF bytes
};

// Where output goes, and how. The description of its own leaves the shared
// one alone: the shell, tee and others may hold it, so its flags are never
// changed.
struct OutputChannel {
  int fd = -1;       // the descriptor as given
  int writeFd = -1;  // the one written: `fd`, or a non-blocking description of it
  WriteWay way = WriteWay::kFile;
};

// The channel for `fd`; CloseChannel gives back what it opened.
OutputChannel OpenChannel(int fd) noexcept;
void CloseChannel(OutputChannel& channel) noexcept;

// How long an ending waits, in all, for a reader that takes nothing: a
// terminal held by XOFF or a pipe whose reader has stopped cannot keep a
// signal handler from ending the program.
inline constexpr int kEndingPatienceMillis = 500;
// How long an ending the program chooses (N, a break, an error report, the
// end of the input) waits for the terminal to take the restore: nothing
// then ends the process before the terminal is given back, so it can wait
// far longer than a handler.
inline constexpr int kChosenEndingPatienceMillis = 10'000;

// Writes `bytes` whole through `channel`, a step at a time with the handlers
// held off, so that `done` (counted from the start of `bytes`) always says
// exactly what has been written. Between steps it waits for room with the
// handlers free: `patienceMillis` in all, or as long as it takes when
// negative. Async-signal-safe. Returns 0, ETIMEDOUT when the patience ran
// out, or the errno of a write that failed (EIO when one wrote nothing).
int WriteWhole(const OutputChannel& channel, std::string_view bytes, std::atomic<std::size_t>& done,
               int patienceMillis) noexcept;

// Redirected standard output waiting to be written: bytes [start, end) of
// `bytes`. A handler writes exactly those, so nothing is lost or doubled.
// The console appends at the end too (an OutputSink), on the same thread.
struct PendingOutput {
  OutputChannel channel;
  // Left unset: only [start, end) is ever read, and pages never written
  // take no memory (a session on the terminal writes a few hundred bytes).
  std::array<char, 64 * 1024> bytes;
  std::atomic<std::size_t> start{0};
  std::atomic<std::size_t> end{0};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free, "read from signal handlers");

// Appends to the pending output, writing it out whenever the buffer is full.
// Returns 0, or the errno of a write that failed.
int AppendOutput(PendingOutput& output, std::string_view bytes) noexcept;
// Writes out all pending output. Returns 0, or the errno of the write that failed.
int FlushOutput(PendingOutput& output) noexcept;
// From a signal handler: as much of the pending output as the reader takes
// within kEndingPatienceMillis.
void WriteOutPending(PendingOutput& output) noexcept;

}  // namespace kestrova::console::host
