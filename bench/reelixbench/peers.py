"""The peers the game is measured against, each written as its field writes
it and run in the same run as the figure it is set beside:

- bench/ncurses_peer.c: a C ncursesw program; "blink" draws a screen about as
  full as the door and blinks the marquee's 35 lights every four ticks (the
  game's blink phase); "blink coin-tones" also loads SDL at its first key and
  plays the coin's tones through SDL's sound, opened and given back as the
  game does; "replay" draws the game's own recorded frames, one refresh each.
- bench/bench_echo.c: answers each key with a bell (the floor of key latency).
- bench/stick_peer.c: SDL's own event pump once a tick, on the same virtual
  joystick as the game.
- bench/window_peer.c: an SDL window software-rendered into its surface,
  blinking the marquee's 35 lights at the game's phase (run by
  bench/window_bench.sh).
"""

import json
import os
import shutil
import subprocess

from .terminal import PtyProgram, Screen

LAST_ROW = "or press M for more information"  # the last row of the door and of the peer


def ncurses_peer(build):
    exe = os.path.join(build, "bench", "ncurses_peer")
    return exe if os.path.exists(exe) else None


def start_ncurses_peer(build, work):
    """The ncursesw peer at its first screen, blinking; None if not built."""
    exe = ncurses_peer(build)
    if not exe:
        return None
    peer = PtyProgram([exe, "blink"], cwd=work)
    peer.wait_text(LAST_ROW, 5)
    return peer


def stop_ncurses_peer(peer):
    if peer:
        peer.send(b"q")
        peer.wait_exit(5)
        peer.close()


def replay_through_ncurses(build, work, screens):
    """The same screens drawn by the ncursesw peer: the bytes of all but the
    first (which is the screen before the round)."""
    exe = ncurses_peer(build)
    if not exe or len(screens) < 2:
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


def echo_program(build):
    return os.path.join(build, "bench", "bench_echo")


def stick_pump(build):
    """The preloaded virtual joystick (tests/support/virtual_stick.cpp) and
    SDL's own pump beside it, when both are built."""
    lib = os.path.join(build, "test_support", "virtual_stick.so")
    peer = os.path.join(build, "bench", "stick_peer")
    return (lib, peer) if os.path.exists(lib) and os.path.exists(peer) else None


def run_window(build, seconds, starts, stretches, log):
    """bench/window_bench.sh: the game's window beside window_peer at 720x540
    and 1440x1080; its JSON, or None when it cannot run here."""
    script = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                          "window_bench.sh")
    needed = [os.path.join(build, "bench", "window_peer"),
              os.path.join(build, "bench", "x_first_picture"),
              os.path.join(build, "window_picture_check")]
    if not all(os.path.exists(x) for x in needed) or not all(
            shutil.which(t) for t in ("Xvfb", "xdotool")):
        log("window: not measured (window_peer, x_first_picture, window_picture_check, Xvfb or "
            "xdotool missing)")
        return None
    log("window beside its peer at 720x540 and 1440x1080 (bench/window_bench.sh)")
    r = subprocess.run(["bash", script, build, str(seconds), str(starts), str(stretches)],
                       stdout=subprocess.PIPE, check=False, timeout=600)
    try:
        return json.loads(r.stdout)
    except ValueError:
        log("window: no JSON from window_bench.sh")
        return None
