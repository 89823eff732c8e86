// Runs the terminal demo on a pseudo-terminal and measures, from outside:
// the CPU it uses while waiting for a key (with blinking cells and without),
// the bytes it writes for a one-cell change and for a full redraw, and how
// long a key takes to show on the screen.
// Usage: terminal_wait_bench DEMO [idle-seconds]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long long cpuNs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  f >> ns;
  return ns;
}

struct Child {
  pid_t pid = -1;
  int master = -1;
  std::string seen;
  std::size_t total = 0;
  double firstByte = 0;  // when the last readFor got its first byte

  // Reads whatever arrives until the deadline; returns the bytes read.
  std::string readFor(double seconds, double quietAfter = 0) {
    std::string got;
    firstByte = 0;
    double end = now() + seconds;
    double lastByte = now();
    for (;;) {
      double t = now();
      if (t >= end) break;
      if (quietAfter > 0 && !got.empty() && t - lastByte >= quietAfter) break;
      double wait = end - t;
      if (quietAfter > 0 && !got.empty()) wait = std::min(wait, quietAfter - (t - lastByte));
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, std::max(1, static_cast<int>(wait * 1000))) <= 0) continue;
      char buf[8192];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      lastByte = now();
      if (firstByte == 0) firstByte = lastByte;
      // Answer a cursor position request at once, as a terminal does.
      if (got.find("\x1b[6n") != std::string::npos && seen.find("\x1b[6n") == std::string::npos) {
        [[maybe_unused]] ssize_t w = write(master, "\x1b[1;1R", 6);
      }
      seen += std::string(buf, static_cast<std::size_t>(n));
      if (seen.size() > 200000) seen.erase(0, 100000);
    }
    total += got.size();
    return got;
  }
  bool waitFor(const char* text, double seconds) {
    double end = now() + seconds;
    while (now() < end) {
      if (seen.find(text) != std::string::npos) return true;
      readFor(0.02);
    }
    return seen.find(text) != std::string::npos;
  }
};

Child start(const char* demo, const char* blink) {
  Child c;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    if (blink != nullptr) setenv("REELIX_BLINK", blink, 1);
    execl(demo, demo, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (c.pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (!c.waitFor("Press q to quit", 5)) {
    std::fprintf(stderr, "the demo did not draw\n");
    std::exit(1);
  }
  c.readFor(0.5);
  return c;
}

void stop(Child& c) {
  [[maybe_unused]] ssize_t w = write(c.master, "q", 1);
  c.readFor(0.3);
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.master);
}

void idle(const char* demo, const char* blink, double seconds, const char* label) {
  Child c = start(demo, blink);
  long long cpu0 = cpuNs(c.pid);
  double t0 = now();
  std::string out = c.readFor(seconds);
  double wall = now() - t0;
  long long cpu1 = cpuNs(c.pid);
  std::printf("waiting for a key, %-22s CPU %.3f%% of a core, %.0f bytes/s written\n", label,
              100.0 * static_cast<double>(cpu1 - cpu0) * 1e-9 / wall,
              static_cast<double>(out.size()) / wall);
  stop(c);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DEMO [idle-seconds]\n", argv[0]);
    return 2;
  }
  const char* demo = argv[1];
  double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;

  idle(demo, nullptr, seconds, "blinking cells shown:");
  idle(demo, "none", seconds, "nothing blinking:");

  // Key latency and the bytes of small and full updates, with nothing blinking
  // so that every byte after a key belongs to that key.
  Child c = start(demo, "none");
  std::vector<double> latencies;
  std::size_t oneCell = 0;
  for (int i = 0; i < 100; ++i) {
    const char key = i % 2 ? 'x' : 'y';  // "Last key: 120" / "121": one cell differs
    double t0 = now();
    [[maybe_unused]] ssize_t w = write(c.master, &key, 1);
    std::string got;
    while (got.empty() && now() - t0 < 2) got = c.readFor(0.5, 0.0005);
    latencies.push_back(c.firstByte - t0);
    got += c.readFor(0.05, 0.01);
    if (i > 0) oneCell = got.size();
  }
  kill(c.pid, SIGCONT);  // makes the host draw everything again
  std::string full = c.readFor(1.0, 0.05);
  std::sort(latencies.begin(), latencies.end());
  std::printf("key to screen: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms (%zu keys)\n",
              latencies[latencies.size() / 2] * 1e3, latencies[latencies.size() * 99 / 100] * 1e3,
              latencies.back() * 1e3, latencies.size());
  std::printf("bytes written: one-cell change %zu, full redraw of the demo screen %zu\n", oneCell,
              full.size());
  stop(c);
  return 0;
}
