/* The reference for bench_pty: the least a full-screen terminal program does
   before its first frame. It sets raw mode, writes 2 KiB in one write, waits
   for one key and puts the terminal back. */
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios found;
  struct termios raw;
  char frame[2048];
  char key;
  if (tcgetattr(STDIN_FILENO, &found) != 0) return 1;
  raw = found;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  memset(frame, 'x', sizeof frame);
  memcpy(frame, "\033[H\033[2J", 7);
  if (write(STDOUT_FILENO, frame, sizeof frame) != (ssize_t)sizeof frame) return 1;
  if (read(STDIN_FILENO, &key, 1) != 1) return 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &found);
  return 0;
}
