"""A program run in a pseudo-terminal of 80x25, watched from outside.

PtyProgram counts and time-stamps every byte the program writes, keeps a small
screen model of what a terminal would show (to know which prompt is up),
answers the two questions the terminal host asks at start-up (the cursor
position, and whether synchronized output is known), and reads the program's
CPU time and memory from /proc. first_screen() times a start with no screen
model at all.
"""

import codecs
import fcntl
import os
import pty
import re
import select
import signal
import struct
import termios
import time

ROWS, COLS = 25, 80
SYNC_BEGIN = b"\x1b[?2026h"
SYNC_END = b"\x1b[?2026l"
CLK_TCK = os.sysconf("SC_CLK_TCK")
BURST_GAP_NS = 500_000


def now():
    return time.perf_counter_ns()


# The VGA palette in ANSI order (what 24-bit colour sequences name).
_PALETTE = [(0, 0, 0), (0xAA, 0, 0), (0, 0xAA, 0), (0xAA, 0x55, 0), (0, 0, 0xAA), (0xAA, 0, 0xAA),
            (0, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55),
            (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55), (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF),
            (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]


def nearest_colour(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(_PALETTE[i], rgb)))


class Screen:
    """The subset of a VT100/xterm that the frame writer and the line output use."""

    def __init__(self):
        self.cells = [[" "] * COLS for _ in range(ROWS)]
        # Per cell (foreground 0-15, background 0-7, blinking), ANSI numbers.
        self.attrs = [[(7, 0, False)] * COLS for _ in range(ROWS)]
        self.fg, self.bg, self.bold, self.blink = 7, 0, False, False
        self.row = 0
        self.col = 0
        self.state = "text"
        self.params = ""
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")

    def text(self, row):
        """Row 1 to 25 as a string."""
        return "".join(self.cells[row - 1])

    def contains(self, needle):
        return any(needle in "".join(r) for r in self.cells)

    def feed(self, data):
        for ch in self.decoder.decode(data):
            self._char(ch)

    def _attr(self):
        fg = self.fg + 8 if self.bold and self.fg < 8 else self.fg
        return (fg, self.bg, self.blink)

    def _put(self, ch):
        if self.col >= COLS:
            self.col = COLS - 1  # no autowrap: the last column is overwritten
        self.cells[self.row][self.col] = ch
        self.attrs[self.row][self.col] = self._attr()
        self.col += 1

    def _sgr(self, params):
        nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(nums):
            n = nums[i]
            if n == 0:
                self.fg, self.bg, self.bold, self.blink = 7, 0, False, False
            elif n == 1:
                self.bold = True
            elif n == 22:
                self.bold = False
            elif n == 5:
                self.blink = True
            elif n == 25:
                self.blink = False
            elif 30 <= n <= 37:
                self.fg = n - 30
            elif 90 <= n <= 97:
                self.fg = n - 90 + 8
            elif 40 <= n <= 47:
                self.bg = n - 40
            elif n == 39:
                self.fg = 7
            elif n == 49:
                self.bg = 0
            elif n in (38, 48) and i + 1 < len(nums):
                if nums[i + 1] == 5 and i + 2 < len(nums):
                    c = nums[i + 2] & 15
                    i += 2
                elif nums[i + 1] == 2 and i + 4 < len(nums):
                    c = nearest_colour(nums[i + 2:i + 5])
                    i += 4
                else:
                    c = 7 if n == 38 else 0
                if n == 38:
                    self.fg = c
                else:
                    self.bg = c & 7
            i += 1

    def snapshot(self):
        """A copy of the screen, cheap enough to take at every frame; see replay_text."""
        return ([row[:] for row in self.cells], [row[:] for row in self.attrs])

    @staticmethod
    def replay_text(snapshot):
        """A snapshot as the replay file's 25 lines (see bench/ncurses_peer.c)."""
        cells, attrs = snapshot
        lines = []
        for r in range(ROWS):
            lines.append("".join("%04x%x%x%d" % (min(ord(ch), 0xFFFF), a[0], a[1], a[2])
                                 for ch, a in zip(cells[r], attrs[r])))
        return "\n".join(lines) + "\n"

    def _char(self, ch):
        if self.state == "esc":
            if ch == "[":
                self.state, self.params = "csi", ""
            elif ch in "()":
                self.state = "charset"
            else:
                self.state = "text"
            return
        if self.state == "charset":
            self.state = "text"
            return
        if self.state == "csi":
            if "\x40" <= ch <= "\x7e" and not (ch == "$" or ch == "?"):
                self._csi(self.params, ch)
                self.state = "text"
            else:
                self.params += ch
            return
        if ch == "\x1b":
            self.state = "esc"
        elif ch == "\r":
            self.col = 0
        elif ch == "\n":
            self.row = min(self.row + 1, ROWS - 1)
        elif ch == "\b":
            self.col = max(self.col - 1, 0)
        elif ch >= " ":
            self._put(ch)

    def _erase(self, row, col, n):
        """n cells from (row, col) on, row by row: blanks in the current
        background, as a terminal with bce erases."""
        for k in range(n):
            r, c = row + (col + k) // COLS, (col + k) % COLS
            self.cells[r][c] = " "
            self.attrs[r][c] = (7, self.bg, False)

    def _csi(self, params, final):
        if params.startswith("?") or "$" in params:
            return
        if final == "m":
            self._sgr(params)
            return
        nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []

        def arg(i, default=1):
            return nums[i] if len(nums) > i and nums[i] else default

        if final in "Hf":
            self.row = min(arg(0), ROWS) - 1
            self.col = min(arg(1), COLS) - 1
        elif final == "A":
            self.row = max(self.row - arg(0), 0)
        elif final == "B":
            self.row = min(self.row + arg(0), ROWS - 1)
        elif final == "C":
            self.col = min(self.col + arg(0), COLS - 1)
        elif final == "D":
            self.col = max(self.col - arg(0), 0)
        elif final == "G":
            self.col = min(arg(0), COLS) - 1
        elif final == "d":
            self.row = min(arg(0), ROWS) - 1
        elif final == "J":
            mode = nums[0] if nums else 0
            if mode == 2 or mode == 3:
                self._erase(0, 0, ROWS * COLS)
            elif mode == 0:
                self._erase(self.row, self.col, (ROWS - self.row) * COLS - self.col)
        elif final == "K":
            mode = nums[0] if nums else 0
            if mode == 0:
                self._erase(self.row, self.col, COLS - self.col)
            elif mode == 2:
                self._erase(self.row, 0, COLS)
        elif final == "X":
            self._erase(self.row, self.col, min(arg(0), COLS - self.col))


class Timeout(Exception):
    pass


class PtyProgram:
    """One run of a program on a pseudo-terminal."""

    def __init__(self, argv, cwd, env=None, sync=True, term="xterm-256color"):
        self.sync = sync
        self.screen = Screen()
        self.chunks = []  # (time ns, bytes)
        self.total = 0
        self.frames = 0  # synchronized frames seen
        self.bells = []  # times at which a bell byte came
        self.record = None  # a list to collect the screen at the end of each burst
        self._tail = b""
        full_env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/tmp"),
            "TERM": term,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        if env:
            full_env.update(env)
        self.started = now()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(cwd)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
                os.execve(argv[0], argv, full_env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.status = None

    # -------------------------------------------------------------- output

    def _answer(self, data):
        # Queries may be split across reads: look at the end of the last read too.
        look = self._tail + data
        if b"\x1b[?2026$p" in look and b"\x1b[?2026$p" not in self._tail:
            os.write(self.fd, b"\x1b[?2026;2$y" if self.sync else b"\x1b[?2026;0$y")
        if b"\x1b[6n" in look and b"\x1b[6n" not in self._tail:
            os.write(self.fd, b"\x1b[%d;%dR" % (self.screen.row + 1, self.screen.col + 1))
        self._tail = look[-16:]

    def pump(self, timeout_s):
        """Reads what is there, waiting at most timeout_s for the first byte.
        Returns the number of bytes read."""
        got = 0
        wait = timeout_s
        while True:
            r, _, _ = select.select([self.fd], [], [], wait)
            if not r:
                return got
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                self._reap()
                if got == 0:
                    raise EOFError
                return got
            t = now()
            if self.record is not None and self.chunks and t - self.chunks[-1][0] > BURST_GAP_NS:
                self.record.append(self.screen.snapshot())
            self.chunks.append((t, data))
            self.total += len(data)
            self.frames += data.count(SYNC_BEGIN)
            if b"\x07" in data:
                self.bells.append(t)
            self.screen.feed(data)
            self._answer(data)
            got += len(data)
            wait = 0

    def wait_for(self, predicate, timeout_s=20.0, what="text"):
        deadline = time.monotonic() + timeout_s
        while not predicate():
            left = deadline - time.monotonic()
            if left <= 0:
                raise Timeout("timed out waiting for %s; screen:\n%s" % (what, self.dump()))
            try:
                self.pump(min(left, 0.05))
            except EOFError:
                raise Timeout("program ended while waiting for %s" % what)

    def wait_text(self, text, timeout_s=20.0, row=None):
        if row is None:
            self.wait_for(lambda: self.screen.contains(text), timeout_s, repr(text))
        else:
            self.wait_for(lambda: text in self.screen.text(row), timeout_s, repr(text))

    def wait_quiet(self, quiet_s, timeout_s=10.0):
        """Until no byte has come for quiet_s. Returns the time of the last byte."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.pump(quiet_s) == 0:
                break
        return self.chunks[-1][0] if self.chunks else None

    def first_output_after(self, t_ns, timeout_s=2.0):
        """The time of the first byte that came after t_ns."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.chunks and self.chunks[-1][0] > t_ns:
                break
            self.pump(0.05)
        for t, _ in self.chunks:
            if t > t_ns:
                return t
        return None

    def bytes_excluding_sync(self, since_index=0):
        n = 0
        for _, data in self.chunks[since_index:]:
            n += len(data) - data.count(SYNC_BEGIN) * len(SYNC_BEGIN) - data.count(
                SYNC_END
            ) * len(SYNC_END)
        return n

    def bursts(self, since_index=0):
        """Runs of output with no pause over BURST_GAP_NS in them: one a frame,
        since the game sends each frame in one write and frames are at least a
        timer tick apart (two frames that came together count as one)."""
        n, last = 0, None
        for t, _ in self.chunks[since_index:]:
            if last is None or t - last > BURST_GAP_NS:
                n += 1
            last = t
        return n

    def burst_sizes(self, since_index=0):
        """Every byte of each burst (see bursts()), brackets included."""
        sizes, last = [], None
        for t, d in self.chunks[since_index:]:
            if last is None or t - last > BURST_GAP_NS:
                sizes.append(0)
            sizes[-1] += len(d)
            last = t
        return sizes

    def frame_sizes(self, since_index=0):
        """Bytes of each synchronized frame since a chunk, without the brackets."""
        data = b"".join(d for _, d in self.chunks[since_index:])
        sizes = []
        for part in data.split(SYNC_BEGIN)[1:]:
            sizes.append(len(part.replace(SYNC_END, b"")))
        return sizes

    def dump(self):
        return "\n".join(self.screen.text(r).rstrip() for r in range(1, ROWS + 1))

    # -------------------------------------------------------------- input

    def send(self, data):
        t = now()
        os.write(self.fd, data)
        return t

    def signal(self, sig):
        os.kill(self.pid, sig)

    # -------------------------------------------------------------- /proc

    def cpu_ticks(self):
        """utime + stime from /proc/<pid>/stat, in clock ticks."""
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def sched(self):
        """(nanoseconds on a processor, timeslices run, sleeps) summed over
        every thread: the first two from /proc/<pid>/task/*/schedstat, the
        sleeps (voluntary context switches: each one ends in a wake-up) from
        each thread's status. Timeslices also count the times the thread was
        preempted, by the reader of its output among others."""
        ns = slices = sleeps = 0
        for tid in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, tid)) as f:
                    fields = f.read().split()
                ns += int(fields[0])
                slices += int(fields[2])
                with open("/proc/%d/task/%s/status" % (self.pid, tid)) as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            sleeps += int(line.split()[1])
            except (OSError, IndexError):
                pass
        return ns, slices, sleeps

    def cpu_ns(self):
        """Time on a processor of every thread, from schedstat, in nanoseconds."""
        total = 0
        for tid in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, tid)) as f:
                    total += int(f.read().split()[0])
            except OSError:
                pass
        return total

    def status_fields(self):
        """Memory (kB) and context switches from /proc/<pid>/status."""
        out = {}
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                m = re.match(r"(VmRSS|VmHWM|RssAnon|RssFile|voluntary_ctxt_switches):\s+(\d+)",
                             line)
                if m:
                    out[m.group(1)] = int(m.group(2))
        return out

    def memory_kb(self):
        """VmRSS, VmHWM, RssAnon, RssFile and Pss (the process's share of the
        pages it shares with others), in kB."""
        out = self.status_fields()
        try:
            with open("/proc/%d/smaps_rollup" % self.pid) as f:
                for line in f:
                    m = re.match(r"Pss:\s+(\d+) kB", line)
                    if m:
                        out["Pss"] = int(m.group(1))
        except OSError:
            pass
        return out

    # -------------------------------------------------------------- end

    def _reap(self):
        if self.status is None:
            try:
                pid, st = os.waitpid(self.pid, os.WNOHANG)
            except ChildProcessError:
                return
            if pid:
                self.status = os.waitstatus_to_exitcode(st)

    def wait_exit(self, timeout_s=10.0):
        deadline = time.monotonic() + timeout_s
        while self.status is None and time.monotonic() < deadline:
            try:
                self.pump(0.05)
            except EOFError:
                pass
            self._reap()
        return self.status

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                os.waitpid(self.pid, 0)
            except ChildProcessError:
                pass
        try:
            os.close(self.fd)
        except OSError:
            pass


def first_screen(argv, cwd, last_row_text, env=None, timeout_s=5.0):
    """Start to the first full screen, read thinly: the raw bytes are only
    searched for the text of the screen's last row, as they come, with fixed
    answers to the start-up questions (synchronized output known; the probe's
    glyph one column wide) and no screen model between reads. Returns the
    milliseconds to the read that completed the text and the memory then;
    the program is ended with SIGTERM."""
    needle = last_row_text.encode()
    p = PtyProgram(argv, cwd=cwd, env=env)
    try:
        tail = b""
        deadline = time.monotonic() + timeout_s
        found = None
        while found is None:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Timeout("no %r within %.0f s" % (last_row_text, timeout_s))
            r, _, _ = select.select([p.fd], [], [], left)
            if not r:
                continue
            data = os.read(p.fd, 65536)
            t = now()
            look = tail + data
            if b"\x1b[?2026$p" in look and b"\x1b[?2026$p" not in tail:
                os.write(p.fd, b"\x1b[?2026;2$y")
            if b"\x1b[6n" in look and b"\x1b[6n" not in tail:
                os.write(p.fd, b"\x1b[1;2R")
            if needle in look:
                found = t
            tail = look[-max(len(needle), 16):]
        out = {"startup_ms": (found - p.started) / 1e6}
        mem = p.memory_kb()
        out["rss_kb"], out["pss_kb"] = mem.get("VmRSS"), mem.get("Pss")
        p.signal(signal.SIGTERM)
        out["exit_status"] = p.wait_exit(5)
        return out
    finally:
        p.close()
