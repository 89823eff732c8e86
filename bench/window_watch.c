/* SPDX-License-Identifier: GPL-2.0-or-later
 * The first picture of a program's window, as the display shows it: starts the
 * command, looks at the display every millisecond for a window of that name,
 * and once one shows a pixel that is not black prints the command's pid and
 * the microseconds from its start, and leaves it running. The same look for
 * the game and its peer.
 *
 *   window_watch NAME COMMAND [ARG...]
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long long nowUs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

/* A window that goes away between two calls is no error here. */
static int ignoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static Window findWindow(Display* d, const char* name) {
  Window root = DefaultRootWindow(d), parent, *children = NULL, found = 0;
  unsigned count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = NULL;
    XWindowAttributes a;
    if (XFetchName(d, children[i], &title) && title && strcmp(title, name) == 0 &&
        XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    if (title) XFree(title);
  }
  if (children) XFree(children);
  return found;
}

static int showsSomething(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.width <= 0 || a.height <= 0) return 0;
  XImage* image = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  int shown = 0;
  for (int y = 0; y < image->height && !shown; ++y)
    for (int x = 0; x < image->width && !shown; ++x) shown = XGetPixel(image, x, y) != 0;
  XDestroyImage(image);
  return shown;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: window_watch NAME COMMAND [ARG...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "window_watch: no display\n");
    return 1;
  }
  XSetErrorHandler(ignoreErrors);
  fcntl(ConnectionNumber(d), F_SETFD, FD_CLOEXEC);
  fflush(stdout);
  const long long start = nowUs();
  pid_t pid = fork();
  if (pid == 0) {
    /* The command's output is not the watcher's. */
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  if (pid < 0) return 1;
  while (nowUs() - start < 30000000) {
    Window w = findWindow(d, argv[1]);
    if (w && showsSomething(d, w)) {
      printf("%d %lld\n", (int)pid, nowUs() - start);
      return 0;
    }
    usleep(1000);
  }
  fprintf(stderr, "window_watch: no picture from %s within 30 s\n", argv[2]);
  printf("%d -1\n", (int)pid);
  return 1;
}
