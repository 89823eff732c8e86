#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a program on a terminal of its own that answers slowly: whatever the
# outer terminal sends (keys, and its answers to the program's questions) in
# the first HOLD seconds reaches the program only then, as from a terminal
# over a slow link; the file MARK is made once it has been passed on. Output
# goes through at once. Ends with the program's status.
#   slow_terminal.py HOLD MARK PROGRAM [ARGS...]
import fcntl
import os
import pty
import select
import sys
import termios
import time
import tty

hold = float(sys.argv[1])
mark = sys.argv[2]
released = False
try:
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
except OSError:
    size = None
pid, fd = pty.fork()
if pid == 0:
    if size:
        fcntl.ioctl(0, termios.TIOCSWINSZ, size)
    os.execv(sys.argv[3], sys.argv[3:])
saved = termios.tcgetattr(0)
tty.setraw(0)
start = time.monotonic()
held = b""
try:
    while True:
        ready, _, _ = select.select([0, fd], [], [], 0.02)
        if fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            if not data:
                break
            os.write(1, data)
        if 0 in ready:
            held += os.read(0, 4096)
        if not released and time.monotonic() - start >= hold:
            os.write(fd, held)
            held = b""
            released = True
            open(mark, "w").close()
        elif released and held:
            os.write(fd, held)
            held = b""
finally:
    termios.tcsetattr(0, termios.TCSADRAIN, saved)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else status >> 8)
