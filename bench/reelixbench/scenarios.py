"""The scenarios of `make bench`: the real programs played from outside, each
figure taken beside its peer in the same run.

The game runs on a pseudo-terminal (terminal.PtyProgram) whose bytes are
counted and time-stamped, its CPU time and memory are read from /proc, and the
C++ benches (bench_model, bench_ticks, sdl_round) and bench/window_bench.sh
hand their figures over as JSON.
"""

import json
import statistics
import os
import platform
import random
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from . import peers
from .table import percentile
from .terminal import PtyProgram, first_screen, now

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


def load():
    """The one-minute load average now."""
    try:
        return os.getloadavg()[0]
    except OSError:
        return float("nan")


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
    peer = peers.start_ncurses_peer(build, work)
    try:
        idle_together([p] + ([peer] if peer else []), 0.5)
        w = idle_window([p] + ([peer] if peer else []), seconds)
        log("  %s: %.4f%%, %.1f wakeups/s, %d threads (peer %s)"
            % (label, w[0]["sched_pct"], w[0]["wakeups_per_s"], w[0]["threads"],
               "%.4f%%, %.1f wakeups/s" % (w[1]["sched_pct"], w[1]["wakeups_per_s"])
               if peer else "not built"))
        return w[0], (w[1] if peer else None)
    finally:
        peers.stop_ncurses_peer(peer)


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
        p.wait_text(peers.LAST_ROW, 5)
        p.wait_quiet(0.05)

        # A key the door does not take is answered with the bell at once. Keys
        # go in turn to the game and to bench_echo beside it, so that both
        # meet the same conditions of the machine.
        echo = PtyProgram([peers.echo_program(build)], cwd=work)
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
        out["door"], out["door_peer"] = idle_beside_peer(p, build, work, wait_s / 2, log, "door")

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
        out["wait"], out["wait_peer"] = idle_beside_peer(p, build, work, wait_s, log,
                                                         "coin prompt")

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
                rd["replay"] = peers.replay_through_ncurses(build, work, p.record)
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
    """Start to the door's first full screen and the memory then, n times,
    each beside a start of the ncursesw peer to its own first screen, in
    turns whose order alternates; both read by the same thin reader."""
    log("start-up: %d starts of the game and of the peer%s"
        % (n, " with %s" % env if env else ""))
    work = casino_work(build, "reelix-start-")
    out = []
    peer = peers.ncurses_peer(build)
    try:
        for i in range(n):
            pair = {}
            order = [("game", [os.path.join(build, "reelix")], env), ("peer", [peer, "blink"], None)]
            if i % 2:
                order.reverse()
            for role, argv, e in order:
                if role == "peer" and not peer:
                    continue
                pair[role] = first_screen(argv, work, peers.LAST_ROW, env=e)
                time.sleep(0.1)
            out.append(pair)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return out


def sound_memory(p, key, then_prompt=None):
    """The memory of a program once a key has loaded SDL and its sound has
    played the coin's tones and been given back (over a second later)."""
    p.send(key)
    if then_prompt:
        p.wait_text(then_prompt, 5, row=22)
    idle(p, 1.6)
    mem = p.memory_kb()
    return {"rss_kb": mem.get("VmRSS"), "hwm_kb": mem.get("VmHWM"), "pss_kb": mem.get("Pss"),
            "threads": len(os.listdir("/proc/%d/task" % p.pid))}


def run_sound_memory(build, n, log):
    """The game at the coin prompt with sound wanted, SDL loaded at its first
    key, after the coin's tones and the second after them, against the
    ncursesw peer that loads SDL at its first key and plays the same tones
    through SDL's sound opened the same way; n pairs, in turns whose order
    alternates. Both play into an ALSA null device of their own
    configuration (this machine has no sound card)."""
    exe = peers.ncurses_peer(build)
    if not exe or not uses_sdl(build):
        return None
    log("memory after the coin's tones: %d pairs of the game and the SDL peer" % n)
    work = casino_work(build, "reelix-sound-")
    with open(os.path.join(work, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\n")
    env = {"HOME": work}
    out = []
    try:
        for i in range(n):
            pair = {}
            for role in (("game", "peer") if i % 2 == 0 else ("peer", "game")):
                if role == "game":
                    p = PtyProgram([os.path.join(build, "reelix")], cwd=work, env=env)
                else:
                    p = PtyProgram([exe, "blink", "coin-tones"], cwd=work, env=env)
                try:
                    if role == "game":
                        to_coin_prompt(p)
                        idle(p, 0.05)
                        pair[role] = sound_memory(p, b"\r", PULL_PROMPT)
                    else:
                        p.wait_text(peers.LAST_ROW, 5)
                        idle(p, 0.05)
                        pair[role] = sound_memory(p, b"x")
                finally:
                    p.close()
            out.append(pair)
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
    p.wait_text(peers.LAST_ROW, 5)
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
    found = peers.stick_pump(build)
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
        out = json.load(f)
    intervals = out.pop("intervals_us")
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
    game_report = os.path.join(work, "ticks.json")
    floor_report = os.path.join(work, "floor.json")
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


def bench_json(argv, log, timeout=300):
    """A C++ bench's JSON object (its notes go to standard error), or None."""
    try:
        r = subprocess.run(argv, stdout=subprocess.PIPE, text=True, check=False,
                           timeout=timeout)
        return json.loads(r.stdout)
    except (OSError, ValueError, subprocess.TimeoutExpired) as e:
        log("  %s gave no figures: %s" % (os.path.basename(argv[0]), e))
        return None


def run_model(build, log, quick=False):
    """The shipped machine's rounds a second on the headless host."""
    log("the machine's speed (bench_model)")
    before = load()
    out = bench_json([os.path.join(build, "bench", "bench_model"),
                      "20000" if quick else "50000", "5"], log)
    if out:
        out["load"] = [before, load()]
    return out


def uses_sdl(build):
    """The game loads libSDL2 at run time: the SDL speaker is built in when
    its round bench was built, and the library is there."""
    import ctypes.util
    return os.path.exists(os.path.join(build, "bench", "sdl_round")) and bool(
        ctypes.util.find_library("SDL2-2.0"))


def run_tones(build, runs, log):
    """The SDL speaker's round bench (bench/sdl_round.cpp), several times: the
    game's own round of tones recorded through SDL's disk driver."""
    exe = os.path.join(build, "bench", "sdl_round")
    if not os.path.exists(exe):
        return None
    out = []
    for i in range(runs):
        log("tones through the SDL disk driver, run %d of %d" % (i + 1, runs))
        out.append(bench_json([exe], log, timeout=180))
    return out
