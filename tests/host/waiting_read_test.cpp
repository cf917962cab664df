// The wait that is a read: on a pseudo-terminal in raw mode, a wake ends
// it whether it comes while the read blocks or just before the read, and the
// bytes typed are still read afterwards.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/host/terminal_record.h"

namespace kestrova::console::host {
namespace {

struct RawPty {
  RawPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    termios modes{};
    if (slave < 0 || tcgetattr(slave, &modes) != 0) return;
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
  }
  ~RawPty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  bool ok() const { return master >= 0 && slave >= 0; }
  void Type(char byte) const { ASSERT_EQ(::write(master, &byte, 1), 1); }

  int master = -1;
  int slave = -1;
};

struct Read {
  ssize_t count;
  int error;
  char first;
};

Read ReadOnce(TerminalRecord& record, int input) {
  std::array<char, 16> bytes{};
  errno = 0;
  const ssize_t count = ReadWaiting(record, input, bytes.data(), bytes.size());
  return {count, errno, bytes[0]};
}

TEST(WaitingRead, AWakeJustBeforeTheReadEndsItAndTheKeyStaysForTheNext) {
  RawPty pty;
  ASSERT_TRUE(pty.ok());
  TerminalRecord record;
  OpenWaitingRead(record, pty.slave);
  ASSERT_GE(record.readFd, 0);
  pty.Type('7');
  // A signal's wake after the reader's last look and before its read: the
  // read must not take the key as if nothing had happened.
  record.readArmed = 1;
  Wake(record);
  const Read woken = ReadOnce(record, pty.slave);
  ASSERT_EQ(woken.count, -1) << "a read the wake did not end";
  EXPECT_EQ(woken.error, EINTR);
  const Read next = ReadOnce(record, pty.slave);
  EXPECT_EQ(next.count, 1);
  EXPECT_EQ(next.first, '7');
  CloseWaitingRead(record);
}

TerminalRecord* g_record = nullptr;
void WakeRecord(int) { Wake(*g_record); }

TEST(WaitingRead, ASignalEndsABlockedReadEvenWhenSystemCallsRestart) {
  RawPty pty;
  ASSERT_TRUE(pty.ok());
  TerminalRecord record;
  OpenWaitingRead(record, pty.slave);
  ASSERT_GE(record.readFd, 0);
  g_record = &record;
  struct sigaction action {};
  struct sigaction found {};
  action.sa_handler = WakeRecord;
  action.sa_flags = SA_RESTART;  // as the program's handlers are installed
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGWINCH, &action, &found), 0);
  const pthread_t reader = pthread_self();
  const int master = pty.master;
  // The signal while the read blocks; a key later, so that a read the
  // signal fails to end returns that key instead of hanging the test.
  std::atomic<bool> returned{false};
  std::thread other([reader, master, &returned] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(reader, SIGWINCH);
    for (int waited = 0; waited < 2000 && !returned; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const char key = 'k';
    (void)!::write(master, &key, 1);
  });
  const Read woken = ReadOnce(record, pty.slave);
  returned = true;
  other.join();
  sigaction(SIGWINCH, &found, nullptr);
  g_record = nullptr;
  ASSERT_EQ(woken.count, -1) << "a read the wake did not end";
  EXPECT_EQ(woken.error, EINTR);
  const Read next = ReadOnce(record, pty.slave);
  EXPECT_EQ(next.count, 1);
  EXPECT_EQ(next.first, 'k');
  CloseWaitingRead(record);
}

}  // namespace
}  // namespace kestrova::console::host
