#include "console/host/pending_output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/host/signals.h"

namespace kestrova::console::host {
namespace {

// A description of its own for `fd`, without blocking: on Linux, the
// descriptor's entry in /proc opens the same pipe or terminal anew. Only
// with the access `fd` was given: the read end of a pipe never becomes a way
// to write into it.
int OpenNonBlocking(int fd, int access) noexcept {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return ::open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// O_WRONLY or O_RDWR for a descriptor that may be written, else -1.
int WriteAccess(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return -1;
  return flags & O_ACCMODE;
}

// One write that never waits: what the descriptor takes now, or -1 with
// EAGAIN when it takes nothing.
ssize_t WriteStep(const OutputChannel& channel, const char* bytes, std::size_t size) noexcept {
  switch (channel.way) {
    case WriteWay::kFile:
    case WriteWay::kNonBlocking:
      return ::write(channel.writeFd, bytes, size);
    case WriteWay::kSocket:
      return ::send(channel.writeFd, bytes, size, MSG_DONTWAIT);
    case WriteWay::kPipe: {
      // A pipe with room takes PIPE_BUF bytes without waiting. One whose
      // reader has gone, or a terminal hung up, gives POLLERR or POLLHUP
      // without POLLOUT once it is full: the write then fails at once, with
      // SIGPIPE or EIO, and must be made.
      pollfd ready{channel.writeFd, POLLOUT, 0};
      if (::poll(&ready, 1, 0) <= 0 || (ready.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) == 0) {
        errno = EAGAIN;
        return -1;
      }
      return ::write(channel.writeFd, bytes, std::min<std::size_t>(size, PIPE_BUF));
    }
  }
  return -1;
}

// One step of the rest of `bytes` after `done`, which it moves on by what
// was written, so a handler knows exactly what is out. 0 when some were
// written, else the errno (EIO when the write took nothing without one).
int StepWithHandlersHeld(const OutputChannel& channel, std::string_view bytes, std::atomic<std::size_t>& done) noexcept {
  const SignalBlock block;
  const std::size_t from = done.load(std::memory_order_relaxed);
  const ssize_t written = WriteStep(channel, bytes.data() + from, bytes.size() - from);
  if (written > 0) {
    done.store(from + static_cast<std::size_t>(written));
    return 0;
  }
  return written == 0 ? EIO : errno;
}

long long NowMillis() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

OutputChannel OpenChannel(int fd) noexcept {
  OutputChannel channel{fd, fd, WriteWay::kPipe};
  struct stat status {};
  const int access = WriteAccess(fd);
  if (access < 0 || (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))) {
    channel.way = WriteWay::kFile;
  } else if (::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) {
    channel.way = WriteWay::kSocket;
  } else if (const int own = OpenNonBlocking(fd, access); own >= 0) {
    channel.writeFd = own;
    channel.way = WriteWay::kNonBlocking;
  }
  return channel;
}

void CloseChannel(OutputChannel& channel) noexcept {
  if (channel.writeFd >= 0 && channel.writeFd != channel.fd) ::close(channel.writeFd);
  channel = OutputChannel{};
}

int WriteWhole(const OutputChannel& channel, std::string_view bytes, std::atomic<std::size_t>& done,
               int patienceMillis) noexcept {
  const long long deadline = patienceMillis < 0 ? 0 : NowMillis() + patienceMillis;
  while (done.load(std::memory_order_relaxed) < bytes.size()) {
    const int error = StepWithHandlersHeld(channel, bytes, done);
    // A SIGPIPE or SIGXFSZ the write raised has been handled by now.
    if (error == 0 || error == EINTR) continue;
    if (error != EAGAIN) return error;
    int wait = -1;
    if (patienceMillis >= 0) {
      const long long left = deadline - NowMillis();
      if (left <= 0) return ETIMEDOUT;
      wait = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    pollfd ready{channel.writeFd, POLLOUT, 0};
    ::poll(&ready, 1, wait);
  }
  return 0;
}

int AppendOutput(PendingOutput& output, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const std::size_t end = output.end.load(std::memory_order_relaxed);
    const std::size_t room = output.bytes.size() - end;
    if (room == 0) {
      if (const int error = FlushOutput(output); error != 0) return error;
      continue;
    }
    const std::size_t piece = std::min(room, bytes.size());
    std::memcpy(output.bytes.data() + end, bytes.data(), piece);
    output.end.store(end + piece, std::memory_order_release);  // a handler may write them from now on
    bytes.remove_prefix(piece);
  }
  return 0;
}

int FlushOutput(PendingOutput& output) noexcept {
  if (output.channel.writeFd < 0) return 0;
  const std::size_t end = output.end.load(std::memory_order_relaxed);
  const std::string_view waiting(output.bytes.data(), end);
  if (const int error = WriteWhole(output.channel, waiting, output.start, -1); error != 0) return error;
  // The end first: a handler between the two stores finds nothing to write.
  output.end.store(0);
  output.start.store(0);
  return 0;
}

void WriteOutPending(PendingOutput& output) noexcept {
  if (output.channel.writeFd < 0) return;
  const std::string_view waiting(output.bytes.data(), output.end.load());
  (void)WriteWhole(output.channel, waiting, output.start, kEndingPatienceMillis);
}

}  // namespace kestrova::console::host
