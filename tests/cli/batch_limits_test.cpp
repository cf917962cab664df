// A batch run at the edges of what the system gives it: a small stack, an
// output whose reader takes nothing or goes away, and an output that may
// not be written.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/cli/redirected_run.h"
#include "tests/support/scratch_dir.h"

namespace kestrova::testing {
namespace {

const std::string kAnswers = KESTROVA_SOURCE_DIR "/tests/golden/two_analyses.answers";
const std::string kTranscript = KESTROVA_SOURCE_DIR "/tests/golden/two_analyses.transcript";

// The program started on `in` and `out` (and `err`, when given), with the
// stack limit `stackLimit` when it is not zero; through `prelude` (a shell
// command that ends by running the program, "$0") when one is given.
pid_t Start(int in, int out, rlim_t stackLimit = 0, int err = -1, const char* prelude = nullptr) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (stackLimit != 0) {
    rlimit limit{};
    ::getrlimit(RLIMIT_STACK, &limit);
    limit.rlim_cur = stackLimit;
    if (::setrlimit(RLIMIT_STACK, &limit) != 0) ::_exit(120);
  }
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  if (err >= 0) ::dup2(err, STDERR_FILENO);
  char* const env[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("PATH=/usr/bin:/bin:/usr/sbin:/sbin"),
                       nullptr};
  if (prelude != nullptr) {
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(prelude),
                          const_cast<char*>(KESTROVA_PROGRAM_PATH), nullptr};
    ::execve("/bin/sh", argv, env);
  } else {
    char* const argv[] = {const_cast<char*>(KESTROVA_PROGRAM_PATH), nullptr};
    ::execve(KESTROVA_PROGRAM_PATH, argv, env);
  }
  ::_exit(127);
}

// What a shell reports, or nothing when the child is still running after `patience`.
std::optional<int> WaitFor(pid_t child, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(BatchLimits, TheGoldenAnswersRunUnderA64KiBStack) {
  char outPath[] = "/tmp/kestrova-stack-out-XXXXXX";
  const int out = ::mkstemp(outPath);
  const int in = ::open(kAnswers.c_str(), O_RDONLY);
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  const pid_t child = Start(in, out, 64 * 1024);
  const std::optional<int> status = WaitFor(child, std::chrono::seconds(20));
  ::close(in);
  ::close(out);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(ReadWholeFile(outPath) == ReadWholeFile(kTranscript)) << "not the golden transcript";
  ::unlink(outPath);
}

// A connected pair of TCP sockets on the loopback, both buffers as small as
// they go: [0] the program's end, [1] the reader's, which reads nothing.
bool SmallTcpPair(int (&ends)[2]) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int tiny = 1;
  const int small = 4608;
  ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny);  // taken on by the accepted socket
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ends[0] = ::socket(AF_INET, SOCK_STREAM, 0);
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const bool connected =
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listener, 1) == 0 &&
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      ::connect(ends[0], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      (ends[1] = ::accept(listener, nullptr, nullptr)) >= 0;
  ::close(listener);
  if (!connected) ::close(ends[0]);
  return connected;
}

// A socket whose reader reads nothing: the program waits for room, and a
// SIGTERM still ends it at once, by that signal.
TEST(BatchLimits, ASocketThatTakesNothingDoesNotHoldOffTheEndingSignals) {
  int ends[2] = {-1, -1};
  if (!SmallTcpPair(ends)) GTEST_SKIP() << "no loopback network here";
  const int in = ::open(kAnswers.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  const pid_t child = Start(in, ends[0]);
  ::close(in);
  ::close(ends[0]);
  // Long enough to fill the socket and wait on it.
  EXPECT_FALSE(WaitFor(child, std::chrono::milliseconds(300)).has_value()) << "ended with the socket full";
  ::kill(child, SIGTERM);
  const std::optional<int> status = WaitFor(child, std::chrono::seconds(5));
  if (!status) {
    ::kill(child, SIGKILL);
    (void)WaitFor(child, std::chrono::seconds(5));
  }
  ::close(ends[1]);
  ASSERT_TRUE(status.has_value()) << "SIGTERM held off by a write to the socket";
  EXPECT_EQ(*status, 128 + SIGTERM);
}

// The first golden analysis, answered Y to another, `times` over: far more
// output than a pipe holds.
std::string ManyAnalyses(const ScratchDir& scratch, int times) {
  const std::string path = scratch.Path("many.answers");
  const std::string answers = ReadWholeFile(kAnswers);
  const std::string first = answers.substr(0, answers.find("\ny\n") + 3);
  std::ofstream file(path, std::ios::binary);
  for (int i = 0; i < times; ++i) file << first;
  return path;
}

// Where the program cannot open its output anew (no /proc, in a mount
// namespace of its own): a pipe whose reader goes away while it is full
// still ends the run by SIGPIPE, as it does with /proc.
TEST(BatchLimits, APipeWhoseReaderLeavesEndsTheRunWithoutProc) {
  const char* const prelude = "exec unshare -U -r -m --propagation private sh -c "
                              "'mount -t tmpfs none /proc && test ! -e /proc/self && exec \"$0\"' \"$0\"";
  if (std::system("unshare -U -r -m --propagation private sh -c 'mount -t tmpfs none /proc' 2>/dev/null") != 0) {
    GTEST_SKIP() << "user and mount namespaces are not allowed here (unshare -U -r -m)";
  }
  ScratchDir scratch;
  const int in = ::open(ManyAnalyses(scratch, 40).c_str(), O_RDONLY);
  int pipeEnds[2];
  ASSERT_GE(in, 0);
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);  // the program must not hold the reader's end
  const pid_t child = Start(in, pipeEnds[1], 0, -1, prelude);
  ::close(in);
  ::close(pipeEnds[1]);
  // Long enough to fill the pipe and wait on it; then the reader goes.
  EXPECT_FALSE(WaitFor(child, std::chrono::milliseconds(500)).has_value()) << "ended before the pipe was full";
  ::close(pipeEnds[0]);
  const std::optional<int> status = WaitFor(child, std::chrono::seconds(5));
  if (!status) {
    ::kill(child, SIGKILL);
    (void)WaitFor(child, std::chrono::seconds(5));
  }
  ASSERT_TRUE(status.has_value()) << "still running after its reader went away";
  EXPECT_EQ(*status, 128 + SIGPIPE);
}

// Standard output open for reading only is written as it stands, never
// opened anew for writing: the write fails, and the run ends with 74 and
// the system's reason, as other programs fail on it.
TEST(BatchLimits, AnOutputOpenOnlyForReadingIsNotWritten) {
  ScratchDir scratch;
  const std::string readOnlyFile = scratch.Path("read-only");
  std::ofstream(readOnlyFile).put('\n');
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  struct Case {
    const char* name;
    int out;
  };
  const Case cases[] = {{"the read end of a pipe", pipeEnds[0]},
                        {"a regular file", ::open(readOnlyFile.c_str(), O_RDONLY | O_CLOEXEC)},
                        {"/dev/null", ::open("/dev/null", O_RDONLY | O_CLOEXEC)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.out, 0);
    const std::string errPath = scratch.Path("err");
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open(kAnswers.c_str(), O_RDONLY);
    const pid_t child = Start(in, c.out, 0, err);
    ::close(in);
    ::close(err);
    const std::optional<int> status = WaitFor(child, std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 74);
    // After the golden answers' two refusals, said as they came: the output is written at the end.
    const std::string said = ReadWholeFile(errPath);
    EXPECT_EQ(said.substr(said.find("kestrova: cannot")), "kestrova: cannot write the output: Bad file descriptor\n");
    EXPECT_EQ(said.rfind("kestrova: line 34: \"12abc\"", 0), 0u) << said;
  }
  ::close(pipeEnds[1]);
  char byte = 0;
  EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 0) << "the transcript went into the pipe";
  for (const Case& c : cases) ::close(c.out);
}

}  // namespace
}  // namespace kestrova::testing
