// The real host is wired in here.
#include <cstdio>

int main() {
  std::fputs("reelix: the terminal host is not built yet\n", stderr);
  return 1;
}
