/* The floor under a key-latency figure: a C program that does nothing but
 * answer every byte typed on its terminal with a bell, as fast as it can (it
 * says "ready" first, and ends at "q"). Run on the same kind of pseudo-terminal
 * as the game, it shows what the terminal, the scheduler and the measuring side
 * cost by themselves. */
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios t, saved;
  if (tcgetattr(0, &t) != 0) return 1;
  saved = t;
  cfmakeraw(&t);
  tcsetattr(0, TCSANOW, &t);
  if (write(1, "ready\r\n", 7) != 7) return 1;
  char c = 0;
  for (;;) {
    struct pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) break;
    if (read(0, &c, 1) != 1) break;
    if (c == 'q') break;
    if (write(1, "\a", 1) != 1) break;
  }
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
