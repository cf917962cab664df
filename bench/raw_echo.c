/* The reference for bench_pty's key echo: the least a program that echoes
   keys does. It sets raw mode, then writes back what each read brings, one
   blocking read and one write per key, until Ctrl-D. */
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios found;
  struct termios raw;
  char keys[64];
  ssize_t count;
  if (tcgetattr(STDIN_FILENO, &found) != 0) return 1;
  raw = found;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  while ((count = read(STDIN_FILENO, keys, sizeof keys)) > 0) {
    if (write(STDOUT_FILENO, keys, (size_t)count) != count) break;
    if (keys[count - 1] == 4) break;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &found);
  return 0;
}
