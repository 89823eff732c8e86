// The floor under a key-latency figure: a program that does nothing but answer
// every byte typed on its terminal with a bell, as fast as it can. Run on the
// same pseudo-terminal as the game, it shows what the terminal, the scheduler
// and the measuring side cost by themselves.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int main() {
  termios t{};
  if (::tcgetattr(0, &t) != 0) return 1;
  termios saved = t;
  ::cfmakeraw(&t);
  ::tcsetattr(0, TCSANOW, &t);
  // Say that the answering has begun.
  [[maybe_unused]] ssize_t n = ::write(1, "ready\r\n", 7);
  char c = 0;
  for (;;) {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) break;
    if (::read(0, &c, 1) != 1) break;
    if (c == 'q') break;
    n = ::write(1, "\a", 1);
  }
  ::tcsetattr(0, TCSANOW, &saved);
  return 0;
}
