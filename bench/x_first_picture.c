/* SPDX-License-Identifier: GPL-2.0-or-later */
/* The first picture of a program's window, timed from the pixels on the X
 * server: starts the program and grabs the whole screen every 2 ms until the
 * picture has held still for 500 ms with something drawn on it; the time
 * from the start to the first grab that equals that settled picture, in
 * microseconds, on standard output. The same for any program, the game and
 * its peer alike.
 *
 *   x_first_picture COMMAND [ARG ...]    (DISPLAY says which server)
 *
 * The program is ended (SIGTERM) once the picture has settled. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int64_t now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

/* FNV-1a of the screen's pixels; 0 while the screen is one colour. */
static uint64_t picture(Display* d, Window root, int w, int h) {
  XImage* im = XGetImage(d, root, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!im) return 0;
  uint64_t hash = 1469598103934665603ull;
  const unsigned long first = XGetPixel(im, 0, 0);
  int plain = 1;
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = (const unsigned char*)im->data + (size_t)y * im->bytes_per_line;
    for (int i = 0; i < w * im->bits_per_pixel / 8; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    if (plain)
      for (int x = 0; x < w; x += 7)
        if (XGetPixel(im, x, y) != first) plain = 0;
  }
  XDestroyImage(im);
  return plain ? 0 : hash;
}

static pid_t start(char** argv) {
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  return pid;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: x_first_picture COMMAND [ARG ...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "x_first_picture: no X display\n");
    return 1;
  }
  Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  const uint64_t empty = picture(d, root, a.width, a.height);
  const int64_t t0 = now_us();
  pid_t pid = start(argv + 1);
  enum { kMax = 20000 };
  static int64_t at[kMax];
  static uint64_t seen[kMax];
  int n = 0;
  int64_t since = 0; /* when the picture last changed */
  while (n < kMax && now_us() - t0 < 10000000) {
    seen[n] = picture(d, root, a.width, a.height);
    at[n] = now_us();
    if (n == 0 || seen[n] != seen[n - 1]) since = at[n];
    ++n;
    if (seen[n - 1] != 0 && seen[n - 1] != empty && at[n - 1] - since >= 500000) break;
    usleep(2000);
  }
  kill(pid, SIGTERM);
  waitpid(pid, NULL, 0);
  const uint64_t settled = seen[n - 1];
  if (n == 0 || settled == 0 || settled == empty || at[n - 1] - since < 500000) {
    fprintf(stderr, "x_first_picture: the picture did not settle within 10 s\n");
    return 1;
  }
  int first = n - 1;
  while (first > 0 && seen[first - 1] == settled) --first;
  printf("%lld\n", (long long)(at[first] - t0));
  XCloseDisplay(d);
  return 0;
}
