#!/usr/bin/env python3
"""Measures the built game and its hosts and prints the table of figures.

Usage: bench.py BUILD_DIR [--sessions N] [--rounds N] [--quick] [--json FILE]

Every figure comes from the real programs, watched from outside: the game runs
on a pseudo-terminal (bench_pty.py) whose bytes are counted and time-stamped,
its CPU time and memory are read from /proc, and each figure is the median of
several runs. Nothing here is part of `make test`.
"""

import argparse
import json
import os
import platform
import random
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_pty import CLK_TCK, PtyProgram, Screen, now  # noqa: E402

TICK_HZ = 1193180 / 65536  # 18.2065 timer ticks a second
TICK_MS = 1000 / TICK_HZ
BLINK_PHASE_S = 4 / TICK_HZ  # the software blink's phase: four ticks


def casino_work(build, prefix):
    """A scratch folder holding the casino's files, for the game to run in."""
    work = tempfile.mkdtemp(prefix=prefix)
    for name in ("sltwheel.dat", "reelix.doc"):
        shutil.copy(os.path.join(build, name), work)
    return work


def repaint_bytes(p):
    """A full repaint of the screen (a resize makes the host draw it all), in
    each phase of the marquee's blink: three repaints a phase apart, so that
    both phases are among them; the mean of the largest and the smallest."""
    sizes = []
    for _ in range(3):
        i0 = len(p.chunks)
        p.signal(signal.SIGWINCH)
        idle(p, BLINK_PHASE_S)
        sizes.append(p.burst_sizes(i0)[0])
    return (max(sizes) + min(sizes)) / 2, sizes

COIN_PROMPT = "Press Enter to insert coin"
PULL_PROMPT = "Press Enter to pull the arm"


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return {"nproc": os.cpu_count(), "cpu": model, "kernel": platform.release()}


def cpu_times():
    """The machine's CPU time so far from /proc/stat: (all, steal), in ticks."""
    with open("/proc/stat") as f:
        fields = [int(x) for x in f.readline().split()[1:]]
    return sum(fields[:8]), fields[7]


def idle(p, seconds):
    """Keeps reading the program's output for a while, sending nothing."""
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return
        p.pump(left)


def idle_together(progs, seconds):
    """Keeps reading the output of several programs for a while, sending nothing."""
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([p.fd for p in progs], [], [], left)
        for p in progs:
            if p.fd in ready:
                p.pump(0)


def idle_window(progs, seconds):
    """CPU (schedstat, every thread) and wake-ups (timeslices run) of each
    program over the same stretch of time, all of them left alone."""
    t0 = now()
    before = [(p.sched(), p.total) for p in progs]
    idle_together(progs, seconds)
    t1 = now()
    out = []
    for p, ((ns0, sl0, w0), b0) in zip(progs, before):
        ns1, sl1, w1 = p.sched()
        secs = (t1 - t0) / 1e9
        out.append({"seconds": secs, "sched_pct": 100.0 * (ns1 - ns0) / (t1 - t0),
                    "wakeups_per_s": (w1 - w0) / secs, "timeslices_per_s": (sl1 - sl0) / secs,
                    "bytes": p.total - b0,
                    "threads": len(os.listdir("/proc/%d/task" % p.pid))})
    return out


def idle_beside_peer(p, build, work, seconds, log, label):
    """The game left alone at a prompt for a while, the ncursesw peer beside it
    on a terminal of its own; returns both figures (the peer's None if it is
    not built)."""
    peer = start_peer(build, work)
    try:
        idle_together([p] + ([peer] if peer else []), 0.5)
        w = idle_window([p] + ([peer] if peer else []), seconds)
        log("  %s: %.4f%%, %.1f wakeups/s, %d threads (peer %s)"
            % (label, w[0]["sched_pct"], w[0]["wakeups_per_s"], w[0]["threads"],
               "%.4f%%, %.1f wakeups/s" % (w[1]["sched_pct"], w[1]["wakeups_per_s"])
               if peer else "not built"))
        return w[0], (w[1] if peer else None)
    finally:
        if peer:
            peer.send(b"q")
            peer.wait_exit(5)
            peer.close()


def start_peer(build, work):
    """The ncursesw program blinking one cell twice a second, at its first screen."""
    exe = os.path.join(build, "bench", "ncurses_peer")
    if not os.path.exists(exe):
        return None
    peer = PtyProgram([exe, "blink"], cwd=work)
    peer.wait_text("or press M for more information", 5)
    peer.startup_ms = (peer.wait_quiet(0.05) - peer.started) / 1e6
    return peer


def replay_through_ncurses(build, work, screens):
    """The same screens drawn by the ncursesw peer: the bytes of all but the
    first (which is the screen before the round)."""
    exe = os.path.join(build, "bench", "ncurses_peer")
    if not os.path.exists(exe) or len(screens) < 2:
        return None
    path = os.path.join(work, "frames.txt")
    with open(path, "w") as f:
        f.write("".join(Screen.replay_text(s) for s in screens))
    p = PtyProgram([exe, "replay", path], cwd=work)
    try:
        p.wait_exit(60)
    finally:
        p.close()
    # Set-up and first screen, the rest, the ending: told apart by the pauses.
    groups, last = [], None
    for t, d in p.chunks:
        if last is None or t - last > 200_000_000:
            groups.append(0)
        groups[-1] += len(d)
        last = t
    if len(groups) < 2:
        return None
    return {"frames": len(screens) - 1, "bytes": groups[1], "setup_bytes": groups[0]}


def percentile(values, q):
    s = sorted(values)
    if not s:
        return float("nan")
    k = (len(s) - 1) * q
    lo = int(k)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)


def payout_on_screen(p):
    text = p.screen.text(6)[61:]
    m = re.search(r"Pays \$\s*([0-9.]+)", text)
    return float(m.group(1)) if m else 0.0


# ------------------------------------------------------------------ the game


def session(build, work, rounds, latency_samples, wait_s, log, env=None, record=False):
    """One visit to a silver-dollar machine: start-up, keys at the door, the
    coin prompt left alone, a full repaint, some rounds, the summary, the end."""
    out = {"rounds": []}
    p = PtyProgram([os.path.join(build, "reelix")], cwd=work, env=env)
    try:
        # Start to the first full screen: the last byte of the door's first frame.
        p.wait_text("or press M for more information", 5)
        out["startup_ms"] = (p.wait_quiet(0.05) - p.started) / 1e6
        out["rss_door_kb"] = p.memory_kb().get("VmRSS")

        # A key the door does not take is answered with the bell at once. Keys
        # go in turn to the game and to bench_echo beside it, so that both
        # meet the same conditions of the machine.
        echo = PtyProgram([os.path.join(build, "bench", "bench_echo")], cwd=work)
        lat, floor = [], []
        try:
            echo.wait_text("ready", 5)
            for _ in range(latency_samples):
                for prog, into in ((p, lat), (echo, floor)):
                    idle(prog, random.uniform(0.005, 0.06))
                    bells = len(prog.bells)
                    t = prog.send(b"x")
                    prog.wait_for(lambda: len(prog.bells) > bells, 2, "the bell")
                    into.append((prog.bells[bells] - t) / 1e6)
            echo.send(b"q")
            echo.wait_exit(5)
        finally:
            echo.close()
        out["key_latency_ms"] = lat
        out["echo_latency_ms"] = floor

        # The door, left alone, beside the ncursesw peer.
        peer = start_peer(build, work)
        try:
            idle_together([p] + ([peer] if peer else []), 0.5)
            if peer:
                out["peer_startup_ms"] = peer.startup_ms
                out["peer_rss_kb"] = peer.memory_kb().get("VmRSS")
            w = idle_window([p] + ([peer] if peer else []), wait_s / 2)
            out["door"] = w[0]
            out["door_peer"] = w[1] if peer else None
            log("  door: %.4f%%, %.1f wakeups/s, %d threads (peer %s)"
                % (w[0]["sched_pct"], w[0]["wakeups_per_s"], w[0]["threads"],
                   "%.4f%%, %.1f wakeups/s" % (w[1]["sched_pct"], w[1]["wakeups_per_s"])
                   if peer else "not built"))
        finally:
            if peer:
                peer.send(b"q")
                peer.wait_exit(5)
                peer.close()

        idle(p, 0.05)
        p.send(b"s")
        p.wait_text("how much money", 5)
        # The money prompt (a line editor), left alone; the door's bell has
        # had over a second to end.
        idle(p, 1.2)
        out["money"], out["money_peer"] = idle_beside_peer(p, build, work, wait_s / 3, log,
                                                           "money prompt")
        for ch in b"500\r":
            p.send(bytes([ch]))
            idle(p, 0.02)
        p.wait_text("Press #1 for keyboard", 5)
        idle(p, 0.05)
        p.send(b"1")
        p.wait_text(COIN_PROMPT, 5, row=22)
        idle(p, 0.5)

        # The coin prompt, left alone, beside the ncursesw peer (the game has
        # had over a second since its last tone: an audio device is closed).
        peer = start_peer(build, work)
        try:
            idle_together([p] + ([peer] if peer else []), 0.5)
            w = idle_window([p] + ([peer] if peer else []), wait_s)
            out["wait"] = w[0]
            out["wait_peer"] = w[1] if peer else None
            log("  coin prompt: %.4f%%, %d bytes, %.1f wakeups/s, %d threads (peer %s)"
                % (w[0]["sched_pct"], w[0]["bytes"], w[0]["wakeups_per_s"], w[0]["threads"],
                   "%.4f%%, %.1f wakeups/s" % (w[1]["sched_pct"], w[1]["wakeups_per_s"])
                   if peer else "not built"))
        finally:
            if peer:
                peer.send(b"q")
                peer.wait_exit(5)
                peer.close()

        out["repaint_bytes"], out["repaints"] = repaint_bytes(p)

        # The pull prompt, left alone, in a round of its own that is not
        # counted: the coin's tones are over a second gone.
        p.send(b"\r")
        p.wait_text(PULL_PROMPT, 5, row=22)
        idle(p, 1.2)
        out["pull"], out["pull_peer"] = idle_beside_peer(p, build, work, wait_s / 3, log,
                                                         "pull prompt")
        p.send(b"\r")
        p.wait_text(COIN_PROMPT, 300, row=22)

        for r in range(rounds):
            p.wait_text(COIN_PROMPT, 5, row=22)
            idle(p, 0.05)
            i0, f0 = len(p.chunks), p.frames
            if record:
                p.record = []  # the screen before the round, then one at each frame's end
            t0, c0, n0 = now(), p.cpu_ticks(), p.cpu_ns()
            tk = p.send(b"\r")
            first = p.first_output_after(tk)
            p.wait_text(PULL_PROMPT, 5, row=22)
            idle(p, 0.03)
            p.send(b"\r")
            p.wait_text(COIN_PROMPT, 300, row=22)
            p.wait_quiet(0.01)
            t1, c1, n1 = now(), p.cpu_ticks(), p.cpu_ns()
            rd = {
                "seconds": (t1 - t0) / 1e9,
                "stat_ticks": c1 - c0,
                "sched_ns": n1 - n0,
                # Every byte the game wrote, synchronized-output brackets too.
                "bytes": sum(len(d) for _, d in p.chunks[i0:]),
                "bytes_without_sync": p.bytes_excluding_sync(i0),
                "frames": p.bursts(i0),
                "bracketed_frames": p.frames - f0,
                "payout": payout_on_screen(p),
                "coin_key_ms": (first - tk) / 1e6 if first else None,
            }
            if p.record is not None:
                # The same screens drawn by ncursesw, after the round's timing is taken.
                p.record.append(p.screen.snapshot())
                rd["replay"] = replay_through_ncurses(build, work, p.record)
                p.record = None
            out["rounds"].append(rd)
            log("  round %d: %.1f s, %d frames, %d bytes, pays %.2f, CPU %.2f%%"
                % (r + 1, rd["seconds"], rd["frames"], rd["bytes"], rd["payout"],
                   100.0 * rd["sched_ns"] / (t1 - t0)))

        mem = p.memory_kb()
        out["rss_kb"], out["hwm_kb"] = mem.get("VmRSS"), mem.get("VmHWM")
        out["anon_kb"], out["file_kb"], out["pss_kb"] = (mem.get("RssAnon"), mem.get("RssFile"),
                                                         mem.get("Pss"))
        idle(p, 0.05)
        p.send(b"\x1b")
        p.wait_text("Press E to Exit", 5)
        idle(p, 1.2)
        out["summary"], out["summary_peer"] = idle_beside_peer(p, build, work, wait_s / 3, log,
                                                               "summary menu")
        p.send(b"e")
        out["exit_status"] = p.wait_exit(5)
    finally:
        p.close()
    return out


def run_startup(build, n, log, env=None):
    """Start to the door's first full frame, n times; SIGTERM ends each run."""
    log("start-up: %d starts" % n)
    work = casino_work(build, "reelix-start-")
    out = []
    try:
        for _ in range(n):
            p = PtyProgram([os.path.join(build, "reelix")], cwd=work, env=env)
            try:
                p.wait_text("or press M for more information", 5)
                ms = (p.wait_quiet(0.05) - p.started) / 1e6
                mem = p.memory_kb()
                out.append({"startup_ms": ms, "rss_kb": mem.get("VmRSS")})
                p.signal(signal.SIGTERM)
                p.wait_exit(5)
            finally:
                p.close()
            time.sleep(0.2)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return out


def run_sessions(build, n, rounds, latency_samples, wait_s, log, env=None, label=""):
    work = casino_work(build, "reelix-bench-")
    try:
        results = []
        for i in range(n):
            log("session %d of %d%s" % (i + 1, n, label))
            results.append(session(build, work, rounds, latency_samples, wait_s, log, env,
                                   record=True))
        return results
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ------------------------------------------------------------------ the joystick

STICK_COIN_PROMPT = "Pull the trigger to insert a coin"
STICK_PULL_PROMPT = "Pull the joystick as if it were the slot machine arm"


def virtual_stick(build):
    """The preloaded virtual joystick (tests/support/virtual_stick.cpp) and
    SDL's own pump beside it (bench/stick_peer.cpp), when both are built."""
    lib = os.path.join(build, "test_support", "virtual_stick.so")
    peer = os.path.join(build, "bench", "stick_peer")
    return (lib, peer) if os.path.exists(lib) and os.path.exists(peer) else None


def stick_say(fifo, *lines):
    """Commands for a virtual stick; each one is taken at one update of SDL's
    joysticks, in turn."""
    fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    try:
        os.write(fd, "".join(line + "\n" for line in lines).encode())
    finally:
        os.close(fd)


def sit_down(p, device):
    """From the door to the first coin prompt: a silver dollar machine, $500,
    and the device (b"1" the keyboard, b"2" the joystick, calibrated at rest)."""
    p.wait_text("or press M for more information", 5)
    idle(p, 0.05)
    p.send(b"s")
    p.wait_text("how much money", 5)
    for ch in b"500\r":
        p.send(bytes([ch]))
        idle(p, 0.02)
    p.wait_text("Press #1 for keyboard", 5)
    idle(p, 0.05)
    p.send(device)
    p.wait_text(COIN_PROMPT if device == b"1" else STICK_COIN_PROMPT, 5, row=22)


def to_stick_pull_prompt(p, fifo):
    """From the door to the joystick pull prompt: a coin by the trigger."""
    sit_down(p, b"2")
    idle(p, 0.1)
    stick_say(fifo, "button 0 1", "button 0 0")
    p.wait_text(STICK_PULL_PROMPT, 5, row=22)


def to_coin_prompt(p):
    sit_down(p, b"1")


def run_stick(build, visits, wait_s, log, against=None):
    """The game left alone at the joystick pull prompt with the virtual stick
    at rest, against, over the same stretch of time, (a) the game left alone
    at the keyboard coin prompt and (b) SDL's own event pump once a tick with
    the same virtual stick. Then the stick is pulled to see that the game
    still takes it."""
    found = virtual_stick(build)
    if not found:
        return None
    lib, peer_exe = found
    work = casino_work(build, "reelix-stick-")
    out = []
    try:
        for v in range(visits):
            log("joystick pull prompt, visit %d of %d" % (v + 1, visits))
            fifo = os.path.join(work, "game.fifo")
            pfifo = os.path.join(work, "peer.fifo")
            ofifo = os.path.join(work, "other.fifo")
            # The game, (a), (b) and another build for an A/B run (if any).
            roles = [([os.path.join(build, "reelix")], {"LD_PRELOAD": lib, "VIRTUAL_STICK_FIFO": fifo}),
                     ([os.path.join(build, "reelix")], None),
                     ([peer_exe], {"LD_PRELOAD": lib, "VIRTUAL_STICK_FIFO": pfifo})]
            if against:
                roles.append(([against], {"LD_PRELOAD": lib, "VIRTUAL_STICK_FIFO": ofifo}))
            # Each visit starts them in another order, so that none of them
            # always has the same place among the machine's processors.
            progs = []
            try:
                started = {}
                for i in range(len(roles)):
                    k = (i + v) % len(roles)
                    started[k] = PtyProgram(roles[k][0], cwd=work, env=roles[k][1])
                    progs.append(started[k])
                progs = [started[k] for k in sorted(started)]
                game, keyboard, pump = progs[:3]
                other = progs[3] if against else None
                pump.wait_text("ready", 5)
                to_stick_pull_prompt(game, fifo)
                if other:
                    to_stick_pull_prompt(other, ofifo)
                to_coin_prompt(keyboard)
                # Over a second since the coin's last tone: an audio device is closed.
                idle_together(progs, 1.5)
                w = idle_window(progs, wait_s)
                r = {"stick": w[0], "keyboard": w[1], "pump": w[2]}
                if other:
                    r["against"] = w[3]
                    log("  the other build at the pull prompt: %.4f%%, %.1f wakeups/s"
                        % (w[3]["sched_pct"], w[3]["wakeups_per_s"]))
                log("  pull prompt %.4f%%, %.1f wakeups/s; coin prompt %.4f%%, %.1f/s; "
                    "SDL pump %.4f%%, %.1f/s"
                    % tuple(x for g in w[:3] for x in (g["sched_pct"], g["wakeups_per_s"])))
                # A pull, fully back and at rest again, starts the spin.
                t = now()
                stick_say(fifo, "axis 1 32767", "axis 1 0")
                game.wait_for(lambda: STICK_PULL_PROMPT not in game.screen.text(22), 5,
                              "the pull")
                r["pull_ms"] = (now() - t) / 1e6
                game.wait_text(STICK_COIN_PROMPT, 300, row=22)
                for q in (game, keyboard):
                    idle(q, 0.05)
                    q.send(b"\x1b")
                    q.wait_text("Press E to Exit", 5)
                    idle(q, 0.05)
                    q.send(b"e")
                r["exit_status"] = [game.wait_exit(5), keyboard.wait_exit(5)]
                out.append(r)
            finally:
                for q in progs:
                    q.close()
                for f in (fifo, pfifo, ofifo):
                    if os.path.exists(f):
                        os.unlink(f)
        return out
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ------------------------------------------------------------------ helpers


def read_ticks(path):
    with open(path) as f:
        head = dict(kv.split("=") for kv in f.readline().split())
        intervals = [float(line) for line in f]
    out = {k: float(v) for k, v in head.items()}
    out["p99_us"] = percentile(intervals, 0.99)
    out["median_us"] = statistics.median(intervals)
    out["over_tick_plus_2ms"] = sum(1 for v in intervals if v > TICK_MS * 1000 + 2000)
    return out


def run_ticks(build, waits, log):
    """The game's tick waits on the terminal host, and beside them, at the same
    time, a bare sleeper aiming at the same tick boundaries (the floor)."""
    log("tick pacing: %d waits (about %.0f s)" % (waits, waits / TICK_HZ))
    work = tempfile.mkdtemp(prefix="reelix-ticks-")
    exe = os.path.join(build, "bench", "bench_ticks")
    game_report = os.path.join(work, "ticks.txt")
    floor_report = os.path.join(work, "floor.txt")
    floor = subprocess.Popen([exe, str(waits), floor_report, "floor"])
    p = PtyProgram([exe, str(waits), game_report], cwd=work)
    try:
        status = p.wait_exit(waits / TICK_HZ + 30)
    finally:
        p.close()
        floor.wait(timeout=waits / TICK_HZ + 30)
    out = read_ticks(game_report)
    out["status"] = status
    out["floor"] = read_ticks(floor_report)
    shutil.rmtree(work, ignore_errors=True)
    return out


def run_model(build, log):
    log("model speed")
    text = subprocess.run([os.path.join(build, "bench", "bench_model"), "10000000", "5"],
                          capture_output=True, text=True, check=False).stdout
    out = {"crosscheck_differ": None}
    m = re.search(r"crosscheck rounds=(\d+) differ=(\d+)", text)
    if m:
        out["crosscheck_rounds"], out["crosscheck_differ"] = int(m.group(1)), int(m.group(2))
    m = re.search(r"median_rounds_per_s=(\d+)", text)
    out["rounds_per_s"] = float(m.group(1)) if m else None
    log("full console path (machine_return)")
    text = subprocess.run([os.path.join(build, "machine_return"), "20000"],
                          capture_output=True, text=True, check=False).stdout
    m = re.search(r"([0-9.]+) us per spin", text)
    out["console_us_per_spin"] = float(m.group(1)) if m else None
    return out


def uses_sdl(build):
    """The game loads libSDL2 at run time: the SDL speaker is built in when
    its round bench was built, and the library is there."""
    import ctypes.util
    return os.path.exists(os.path.join(build, "bench", "sdl_round")) and bool(
        ctypes.util.find_library("SDL2-2.0"))


def run_tones(build, runs, log):
    """The SDL speaker's own round bench (bench/sdl_round.cpp), run several
    times: a whole round's tones recorded through SDL's disk driver."""
    exe = os.path.join(build, "bench", "sdl_round")
    if not os.path.exists(exe):
        return None
    out = {"runs": []}
    for i in range(runs):
        log("tones through the SDL disk driver, run %d of %d" % (i + 1, runs))
        text = subprocess.run([exe], capture_output=True, text=True, check=False,
                              timeout=180).stdout
        r = {"text": text}
        m = re.search(r"(\d+) tones, (\d+) back-to-back pairs, (\d+) after a pause", text)
        if m:
            r["tones"], r["pairs"], r["anchored"] = map(int, m.groups())
        m = re.search(r"onset delay .*?min ([0-9.]+) ms, median ([0-9.]+) ms, max ([0-9.]+) ms",
                      text)
        if m:
            r["onset_min_ms"], r["onset_median_ms"], r["onset_max_ms"] = map(float, m.groups())
        m = re.search(r"onset including the device's buffer: max ([0-9.]+) ms", text)
        if m:
            r["onset_device_max_ms"] = float(m.group(1))
        m = re.search(r"edges predicted by the calls alone: (\d+); found within half a frame: "
                      r"(\d+) \(worst ([0-9.]+) frames\); missing: (\d+); unexpected: (\d+)", text)
        if m:
            r["ref_predicted"], r["ref_found"] = int(m.group(1)), int(m.group(2))
            r["ref_worst"] = float(m.group(3))
            r["ref_missing"], r["ref_extra"] = int(m.group(4)), int(m.group(5))
        m = re.search(r"driver took (\d+) frames per second", text)
        if m:
            r["driver_fps"] = int(m.group(1))
        m = re.search(r"samples differing from the offline rendering: (\d+)", text)
        if m:
            r["differing"] = int(m.group(1))
        m = re.search(r"arrived late and were moved: (\d+)", text)
        if m:
            r["late"] = int(m.group(1))
        m = re.search(r"while silent \(dummy driver\): ([0-9.]+)%", text)
        if m:
            r["audio_thread_pct"] = float(m.group(1))
        m = re.search(r"placed ahead of the stream: median ([0-9.]+) ms, max ([0-9.]+) ms; the "
                      r"driver's callback later than foretold: median ([0-9.]+) ms, max ([0-9.]+) ms",
                      text)
        if m:
            r["lead_median_ms"], r["lead_max_ms"], r["driver_late_median_ms"], \
                r["driver_late_max_ms"] = map(float, m.groups())
        m = re.search(r"onset after the device was given back \((\d+) tones\): median ([0-9.]+) ms, "
                      r"max ([0-9.]+) ms, ([0-9.]+) ms with the device's buffer", text)
        if m:
            r["reopen_tones"] = int(m.group(1))
            r["reopen_median_ms"], r["reopen_max_ms"], r["reopen_device_max_ms"] = \
                map(float, m.groups()[1:])
        m = re.search(r"calls within 50 us of a tone's end: (\d+); chains that began at once at "
                      r"the end of the last: (\d+)", text)
        if m:
            r["ref_ambiguous"], r["ref_at_once"] = int(m.group(1)), int(m.group(2))
        out["runs"].append(r)
    return out


# ------------------------------------------------------------------ the table


def verdict(ok):
    return "meets" if ok else "MISSES"


def stick_rows(stick, add):
    """The joystick pull prompt against its two peers."""
    if not stick:
        return
    med = {k: {f: statistics.median(r[k][f] for r in stick)
               for f in ("sched_pct", "wakeups_per_s", "timeslices_per_s")}
           for k in ("stick", "keyboard", "pump")}
    g, a, b = med["stick"], med["keyboard"], med["pump"]
    secs = sum(r["stick"]["seconds"] for r in stick)
    budget = a["sched_pct"] + b["sched_pct"]
    add("idle at the joystick pull prompt (virtual stick)",
        "%.4f%% of a core, %.2f wake-ups/s (%.2f timeslices/s), %d thread(s); %.2fx (a) + (b) "
        "(%.0f s; pulls taken in %s ms)"
        % (g["sched_pct"], g["wakeups_per_s"], g["timeslices_per_s"],
           max(r["stick"]["threads"] for r in stick), g["sched_pct"] / max(budget, 1e-9), secs,
           ", ".join("%.0f" % r["pull_ms"] for r in stick)),
        "<= (a) + (b)", g["sched_pct"] <= budget)
    add("  (a) the coin prompt beside it (keyboard)",
        "%.4f%% of a core, %.2f wake-ups/s (%.2f timeslices/s)"
        % (a["sched_pct"], a["wakeups_per_s"], a["timeslices_per_s"]), "(the peer)", None)
    add("  (b) SDL's event pump once a tick, same stick",
        "%.4f%% of a core, %.2f wake-ups/s (%.2f timeslices/s)"
        % (b["sched_pct"], b["wakeups_per_s"], b["timeslices_per_s"]), "(the peer)", None)
    other = [r["against"] for r in stick if r.get("against")]
    if other:
        o = statistics.median(x["sched_pct"] for x in other)
        add("  the other build (--stick-against) beside them",
            "%.4f%% of a core, %.2f wake-ups/s; %.2fx (a) + (b)"
            % (o, statistics.median(x["wakeups_per_s"] for x in other), o / max(budget, 1e-9)),
            "(A/B)", None)


def table(sessions, starts, ticks, model, tones, variants, info, stick=None):
    rows = []

    def add(figure, measured, goal, ok):
        rows.append((figure, measured, goal, "n/a" if ok is None else verdict(ok)))

    def idle_rows(name, runs, key, peer_key):
        game = [s[key] for s in runs if s.get(key)]
        peer = [s[peer_key] for s in runs if s.get(peer_key)]
        if not game:
            return
        cpu = statistics.median(g["sched_pct"] for g in game)
        wk = statistics.median(g["wakeups_per_s"] for g in game)
        ts = statistics.median(g.get("timeslices_per_s", 0) for g in game)
        secs = sum(g["seconds"] for g in game)
        if peer:
            pcpu = statistics.median(q["sched_pct"] for q in peer)
            pwk = statistics.median(q["wakeups_per_s"] for q in peer)
            pts = statistics.median(q.get("timeslices_per_s", 0) for q in peer)
            add(name, "%.4f%% of a core, %.2f wake-ups/s (%.2f timeslices/s), %d thread(s); "
                "CPU %.2fx the peer (%.0f s)"
                % (cpu, wk, ts, max(g["threads"] for g in game), cpu / max(pcpu, 1e-9), secs),
                "<= 1.5x the peer; <= 5 wake-ups/s", cpu <= 1.5 * pcpu and wk <= 5)
            add("  the ncursesw peer beside it", "%.4f%% of a core, %.2f wake-ups/s (%.2f "
                "timeslices/s)" % (pcpu, pwk, pts), "(the peer)", None)
        else:
            add(name, "%.4f%% of a core, %.2f wake-ups/s (%.0f s; no peer built)"
                % (cpu, wk, secs), "<= 5 wake-ups/s", wk <= 5)

    idle_rows("idle at the door", sessions, "door", "door_peer")
    idle_rows("idle at the coin prompt", sessions, "wait", "wait_peer")
    idle_rows("idle at the money prompt", sessions, "money", "money_peer")
    idle_rows("idle at the pull prompt (keyboard)", sessions, "pull", "pull_peer")
    idle_rows("idle at the summary menu", sessions, "summary", "summary_peer")
    for name, runs in variants.items():
        if runs and name.startswith("SDL_AUDIODRIVER"):
            idle_rows("  the coin prompt with %s" % name, runs, "wait", "wait_peer")

    stick_rows(stick, add)

    rounds = [r for s in sessions for r in s["rounds"]]
    pct = [100.0 * r["stat_ticks"] / CLK_TCK / r["seconds"] for r in rounds]
    pct_ns = [100.0 * r["sched_ns"] / 1e9 / r["seconds"] for r in rounds]
    won = [100.0 * r["sched_ns"] / 1e9 / r["seconds"] for r in rounds if r["payout"] > 0]
    add("CPU over a whole round",
        "%.2f%% median, %.2f%% max (schedstat %.2f%%; %d rounds, %d won)"
        % (statistics.median(pct), max(pct), statistics.median(pct_ns), len(rounds), len(won)),
        "< 3% of a core", statistics.median(pct) < 3 and max(pct) < 3)

    repaint = statistics.median(s["repaint_bytes"] for s in sessions)
    counted = [r for r in rounds if r["frames"]]
    ratios = [100.0 * r["bytes"] / (r["frames"] * repaint) for r in counted]
    per_spin = statistics.median(r["bytes"] for r in rounds)
    frames = statistics.median(r["frames"] for r in rounds)
    # Every byte of every round against a repaint at each of their frames. A
    # win's celebration is blink flips only, so a round with a long win comes
    # nearer a flip's share of a repaint; the most in one round is shown.
    overall = 100.0 * sum(r["bytes"] for r in counted) / (sum(r["frames"] for r in counted) * repaint)
    most = max(counted, key=lambda r: r["bytes"] / r["frames"])
    add("bytes per spin vs full repaint at every change",
        "%.2f%% over %d rounds; by round %.2f%% median, %.2f%% to %.2f%% (the most: $%g won); "
        "%d B per spin, every byte; %d frames x %d B"
        % (overall, len(counted), statistics.median(ratios), min(ratios), max(ratios),
           most["payout"], per_spin, frames, repaint),
        "< 2% of the repaint", overall < 2)
    rep = [r for r in rounds if r.get("replay")]
    if rep:
        # ncursesw's bytes for the same screens; its frames are the recorded screens.
        share = [100.0 * r["bytes"] / max(1, r["replay"]["bytes"]) for r in rep]
        add("  the same frames drawn by ncursesw",
            "the game %d B, ncursesw %d B a round (medians of %d rounds); the game %.0f%% of "
            "ncursesw (%.0f%% to %.0f%%)"
            % (statistics.median(r["bytes"] for r in rep),
               statistics.median(r["replay"]["bytes"] for r in rep), len(rep),
               statistics.median(share), min(share), max(share)),
            "(the peer)", None)

    if ticks:
        err = 100.0 * (ticks["rate_fit"] - TICK_HZ) / TICK_HZ
        add("tick pacing, %d waitTick calls" % ticks["waits"],
            "%.4f/s (%+.3f%%); longest %.2f ms, p99 %.2f ms, %d over"
            % (ticks["rate_fit"], err, ticks["max_us"] / 1e3, ticks["p99_us"] / 1e3,
               ticks["over_tick_plus_2ms"]),
            "18.2065/s within 0.1%%; none > %.1f ms" % (TICK_MS + 2),
            abs(err) < 0.1 and ticks["max_us"] <= TICK_MS * 1000 + 2000)
        fl = ticks["floor"]
        add("  a bare sleeper beside it",
            "%.4f/s; longest %.2f ms, p99 %.2f ms, %d over"
            % (fl["rate_fit"], fl["max_us"] / 1e3, fl["p99_us"] / 1e3, fl["over_tick_plus_2ms"]),
            "(the floor)", None)

    lat = [v for s in sessions for v in s["key_latency_ms"]]
    add("key to game, at a prompt",
        "p99 %.2f ms, median %.2f ms (%d keys)"
        % (percentile(lat, 0.99), statistics.median(lat), len(lat)),
        "< 5 ms p99", percentile(lat, 0.99) < 5)
    coin = [r["coin_key_ms"] for r in rounds if r.get("coin_key_ms") is not None]
    if coin:
        add("coin key to the frame that answers it",
            "median %.2f ms, max %.2f ms (%d keys)"
            % (statistics.median(coin), max(coin), len(coin)),
            "(the floor below)", None)
    echo = [v for s in sessions for v in s["echo_latency_ms"]]
    if echo:
        add("  the same, to a program that only echoes",
            "p99 %.2f ms, median %.2f ms (%d keys)"
            % (percentile(echo, 0.99), statistics.median(echo), len(echo)),
            "(the floor)", None)

    if tones and all("differing" in r and "onset_max_ms" in r for r in tones["runs"]):
        tr = tones["runs"]
        diff = [r["differing"] for r in tr]
        onset = [r["onset_max_ms"] for r in tr]
        late = sum(r.get("late", 0) for r in tr)
        dev = [r.get("onset_device_max_ms", float("nan")) for r in tr]
        add("back-to-back tones in the audio stream",
            "%d samples off the speaker's own rendering, %d tones late, in %d runs of %d pairs; "
            "onset max %.1f ms, %.1f ms with the device's buffer"
            % (sum(diff), late, len(tr), tr[0].get("pairs", 0), max(onset), max(dev)),
            "sample-exact; onset < 30 ms", sum(diff) == 0 and late == 0 and max(dev) < 30)
        if all("ref_predicted" in r for r in tr):
            pred = sum(r["ref_predicted"] for r in tr)
            found = sum(r["ref_found"] for r in tr)
            add("  edges against the calls alone (independent)",
                "%d of %d predicted edges found within half a frame (worst %.2f); %d missing, "
                "%d unexpected; %d ambiguous joins, %d chains begun at once"
                % (found, pred, max(r["ref_worst"] for r in tr),
                   sum(r["ref_missing"] for r in tr), sum(r["ref_extra"] for r in tr),
                   sum(r.get("ref_ambiguous", 0) for r in tr),
                   sum(r.get("ref_at_once", 0) for r in tr)),
                "all of them", found == pred and sum(r["ref_extra"] for r in tr) == 0)
        if all("lead_max_ms" in r for r in tr):
            add("  of the onset: placed ahead, the driver late",
                "placed ahead of the stream: median %.1f ms, max %.1f ms; the driver's callback "
                "later than foretold: max %.1f ms"
                % (statistics.median(r["lead_median_ms"] for r in tr),
                   max(r["lead_max_ms"] for r in tr), max(r["driver_late_max_ms"] for r in tr)),
                "(breakdown; the driver's part is the machine's)", None)
        if all("reopen_device_max_ms" in r for r in tr):
            rd = [r["reopen_device_max_ms"] for r in tr]
            add("  the first tone after the device was given back",
                "median %.1f ms, max %.1f ms, %.1f ms with the device's buffer (%d tones)"
                % (statistics.median(r["reopen_median_ms"] for r in tr),
                   max(r["reopen_max_ms"] for r in tr), max(rd),
                   sum(r["reopen_tones"] for r in tr)),
                "onset < 30 ms", max(rd) < 30)
        fps = [r["driver_fps"] for r in tr if "driver_fps" in r]
        if fps:
            add("  the disk driver's pace", "%d to %d frames a second of the steady clock"
                % (min(fps), max(fps)), "(48000 nominal)", None)
        silent = [r["audio_thread_pct"] for r in tr if "audio_thread_pct" in r]
        if silent:
            add("  audio thread while silent (dummy driver)", "%.3f%%" % statistics.median(silent),
                "(part of the CPU budget)", None)
    else:
        add("back-to-back tones in the audio stream", "not measured (no SDL speaker built)",
            "sample-exact; onset < 30 ms", None)

    peer_start = [s["peer_startup_ms"] for s in sessions if s.get("peer_startup_ms")]
    peer_rss = [s["peer_rss_kb"] for s in sessions if s.get("peer_rss_kb")]
    start_all = [s["startup_ms"] for s in sessions] + [s["startup_ms"] for s in starts]
    if peer_start:
        ps = statistics.median(peer_start)
        gs = statistics.median(start_all)
        add("start to first full screen, against the peer",
            "%.1f ms median against the ncursesw peer's %.1f ms: %.2fx" % (gs, ps, gs / ps),
            "<= 1.5x the peer", gs <= 1.5 * ps)
    none_starts = variants.get("starts REELIX_AUDIO=none") or []
    if none_starts and peer_rss:
        nr = statistics.median(s["rss_kb"] for s in none_starts) / 1024
        pr = statistics.median(peer_rss) / 1024
        add("resident memory with REELIX_AUDIO=none, at the door",
            "%.1f MB against the peer's %.1f MB: %.2fx (default: %.1f MB)"
            % (nr, pr, nr / pr, statistics.median(s["rss_door_kb"] for s in sessions) / 1024),
            "<= 1.5x the peer", nr <= 1.5 * pr)
    start = start_all
    hwm = [s["hwm_kb"] for s in sessions]
    slow = sum(1 for v in start if v >= 50)
    add("start to first full screen", "%.1f ms median, %.1f max; %d of %d starts over 50 ms"
        % (statistics.median(start), max(start), slow, len(start)),
        "< 50 ms", statistics.median(start) < 50 and slow == 0)
    add("resident memory", "%.1f MB peak (VmHWM), %.1f MB at the door"
        % (max(hwm) / 1024, statistics.median(s["rss_door_kb"] for s in sessions) / 1024),
        "< 10 MB", max(hwm) < 10 * 1024)
    if all(s.get("pss_kb") for s in sessions):
        add("  of it: own, shared libraries, fair share",
            "%.1f MB own (RssAnon), %.1f MB library pages (RssFile); Pss %.1f MB"
            % (statistics.median(s["anon_kb"] for s in sessions) / 1024,
               statistics.median(s["file_kb"] for s in sessions) / 1024,
               statistics.median(s["pss_kb"] for s in sessions) / 1024), "(breakdown)", None)

    if model:
        add("headless model speed", "%.1f million rounds/s (model = game in %d of %d rounds)"
            % (model["rounds_per_s"] / 1e6, model["crosscheck_rounds"] - model["crosscheck_differ"],
               model["crosscheck_rounds"]),
            "> 100,000 rounds/s", model["rounds_per_s"] > 100000
            and model["crosscheck_differ"] == 0)
        if model.get("console_us_per_spin"):
            add("full console path, headless (machine_return)",
                "%.0f rounds/s (%.1f us per spin)" % (1e6 / model["console_us_per_spin"],
                                                      model["console_us_per_spin"]),
                "(no goal)", None)

    for name, runs in variants.items():
        if not runs or name.startswith("starts"):
            continue
        vr = [r for s in runs for r in s["rounds"]]
        vrep = statistics.median(s["repaint_bytes"] for s in runs)
        add("  with %s" % name,
            "coin prompt %.3f%%; round %.2f%%; bytes %.2f%% of the repaint, %d B a spin "
            "(%d rounds)"
            % (statistics.median(s["wait"]["sched_pct"] for s in runs),
               statistics.median(100.0 * r["sched_ns"] / 1e9 / r["seconds"] for r in vr),
               statistics.median(100.0 * r["bytes"] / (r["frames"] * vrep) for r in vr if r["frames"]),
               statistics.median(r["bytes"] for r in vr), len(vr)),
            "(schedstat)", None)

    exits = [s["exit_status"] for s in sessions] + [
        s["exit_status"] for runs in variants.values() for s in runs if "exit_status" in s] + [
        x for r in (stick or []) for x in r["exit_status"]]
    return render(rows, info, exits)


def render(rows, info, exits):
    lines = []
    lines.append("machine: %d cores, %s, Linux %s; CPU time stolen by the hypervisor during the "
                 "run: %.1f%%" % (info["nproc"], info["cpu"], info["kernel"],
                                  info.get("steal_pct", float("nan"))))
    lines.append("game exit statuses: %s" % exits)
    w = [max(len(r[i]) for r in rows + [("figure", "measured", "goal", "verdict")])
         for i in range(4)]
    head = ("figure", "measured", "goal", "verdict")
    lines.append("| " + " | ".join(h.ljust(w[i]) for i, h in enumerate(head)) + " |")
    lines.append("|" + "|".join("-" * (x + 2) for x in w) + "|")
    for r in rows:
        lines.append("| " + " | ".join(c.ljust(w[i]) for i, c in enumerate(r)) + " |")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--sessions", type=int, default=3)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--keys", type=int, default=200, help="key-latency samples per session")
    ap.add_argument("--wait", type=float, default=30.0,
                    help="seconds left at the coin prompt (half that at the door)")
    ap.add_argument("--ticks", type=int, default=1000)
    ap.add_argument("--starts", type=int, default=12, help="extra start-up measurements")
    ap.add_argument("--quick", action="store_true", help="fewer and shorter runs")
    ap.add_argument("--json", help="write every measurement here")
    ap.add_argument("--no-terminal-bench", dest="terminal_bench", action="store_false",
                    help="leave out bench/terminal_bench.sh")
    ap.add_argument("--table-from", help="print the table of an earlier run's JSON file")
    ap.add_argument("--only-stick", action="store_true",
                    help="only the joystick pull prompt's figures")
    ap.add_argument("--stick-against", metavar="REELIX",
                    help="with --only-stick: another build of the game beside it, for an A/B run")
    args = ap.parse_args()
    if args.table_from:
        with open(args.table_from) as f:
            d = json.load(f)
        print(table(d["sessions"], d["starts"], d["ticks"], d["model"], d["tones"],
                    d["variants"], d["machine"], d.get("stick")))
        return
    if args.quick:
        args.sessions, args.rounds, args.keys, args.wait, args.ticks = 2, 2, 30, 6.0, 200
        args.starts = 4
    build = os.path.abspath(args.build)

    def log(msg):
        print(msg, file=sys.stderr, flush=True)

    info = machine()
    if args.only_stick:
        stick = run_stick(build, args.sessions, args.wait, log,
                          os.path.abspath(args.stick_against) if args.stick_against else None)
        rows = []
        stick_rows(stick, lambda *r: rows.append(r[:3] + ("n/a" if r[3] is None
                                                          else verdict(r[3]),)))
        print(render(rows, info, [x for r in (stick or []) for x in r["exit_status"]]), flush=True)
        return
    all0, steal0 = cpu_times()
    model = run_model(build, log)
    tones = run_tones(build, 1 if args.quick else 3, log)
    ticks = run_ticks(build, args.ticks, log)
    starts = run_startup(build, args.starts, log)
    sessions = run_sessions(build, args.sessions, args.rounds, args.keys, args.wait, log)
    all1, steal1 = cpu_times()
    info["steal_pct"] = 100.0 * (steal1 - steal0) / max(1, all1 - all0)
    variants = {}
    vrounds = max(1, args.rounds // 2 + 1)
    variants["REELIX_BLINK=terminal"] = run_sessions(
        build, 1, vrounds, 5, args.wait, log, {"REELIX_BLINK": "terminal"},
        " (blinking left to the terminal)")
    variants["COLORTERM=truecolor"] = run_sessions(
        build, 1, vrounds, 5, min(args.wait, 5.0), log, {"COLORTERM": "truecolor"},
        " (24-bit colour)")
    variants["starts REELIX_AUDIO=none"] = run_startup(build, max(3, args.starts // 2), log,
                                                       {"REELIX_AUDIO": "none"})
    if uses_sdl(build):
        variants["SDL_AUDIODRIVER=dummy"] = run_sessions(
            build, 1, vrounds, 5, args.wait, log, {"SDL_AUDIODRIVER": "dummy"},
            " (an audio device open)")
    stick = run_stick(build, args.sessions, args.wait, log) if uses_sdl(build) else None
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"machine": info, "model": model, "tones": tones, "ticks": ticks,
                       "sessions": sessions, "starts": starts,
                       "variants": variants, "stick": stick}, f, indent=1)
    print(table(sessions, starts, ticks, model, tones, variants, info, stick), flush=True)

    # The terminal host's own figures, from its own script.
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "terminal_bench.sh")
    if args.terminal_bench and os.path.exists(script):
        log("the terminal host's benchmarks (bench/terminal_bench.sh)")
        print("\nThe terminal host's own benchmarks (bench/terminal_bench.sh):", flush=True)
        subprocess.run(["bash", script, build], check=False)


if __name__ == "__main__":
    main()
