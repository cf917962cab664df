// A batch run at the edges of what the system gives it: a small stack, and
// an output whose reader takes nothing.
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
#include <optional>
#include <string>
#include <thread>

#include "tests/cli/redirected_run.h"

namespace kestrova::testing {
namespace {

const std::string kAnswers = KESTROVA_SOURCE_DIR "/tests/golden/two_analyses.answers";
const std::string kTranscript = KESTROVA_SOURCE_DIR "/tests/golden/two_analyses.transcript";

// The program started on `in` and `out`, with the stack limit `stackLimit`
// when it is not zero.
pid_t Start(int in, int out, rlim_t stackLimit = 0) {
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
  char* const argv[] = {const_cast<char*>(KESTROVA_PROGRAM_PATH), nullptr};
  char* const env[] = {const_cast<char*>("TERM=xterm"), nullptr};
  ::execve(KESTROVA_PROGRAM_PATH, argv, env);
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

}  // namespace
}  // namespace kestrova::testing
