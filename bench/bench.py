#!/usr/bin/env python3
"""Measures the built game and its hosts beside their peers and prints the
table of figures.

Usage: bench.py BUILD_DIR [--sessions N] [--rounds N] [--quick] [--json FILE]

Every figure comes from the real programs, watched from outside, with a peer
of the program's field measured in the same run (bench/reelixbench: the
scenarios, the peers and the table). Nothing here is part of `make test`.
"""

import argparse
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reelixbench import peers, scenarios, table  # noqa: E402


def print_table(d):
    print(table.render(table.table(d), d["machine"], table.exit_statuses(d)), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--sessions", type=int, default=3)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--keys", type=int, default=200, help="key-latency samples per session")
    ap.add_argument("--wait", type=float, default=30.0,
                    help="seconds left at the coin prompt (half that at the door)")
    ap.add_argument("--ticks", type=int, default=1000)
    ap.add_argument("--starts", type=int, default=12, help="start-up pairs (game and peer)")
    ap.add_argument("--quick", action="store_true", help="fewer and shorter runs")
    ap.add_argument("--json", help="write every measurement here")
    ap.add_argument("--no-terminal-bench", dest="terminal_bench", action="store_false",
                    help="leave out bench/terminal_bench.sh")
    ap.add_argument("--no-window", dest="window", action="store_false",
                    help="leave out the window (bench/window_bench.sh)")
    ap.add_argument("--table-from", help="print the table of an earlier run's JSON file")
    ap.add_argument("--only-stick", action="store_true",
                    help="only the joystick pull prompt's figures")
    ap.add_argument("--stick-against", metavar="REELIX",
                    help="with --only-stick: another build of the game beside it, for an A/B run")
    args = ap.parse_args()
    if args.table_from:
        with open(args.table_from) as f:
            print_table(json.load(f))
        return
    if args.quick:
        args.sessions, args.rounds, args.keys, args.wait, args.ticks = 2, 2, 30, 6.0, 200
        args.starts = 4
    build = os.path.abspath(args.build)

    def log(msg):
        print(msg, file=sys.stderr, flush=True)

    info = scenarios.machine()
    if args.only_stick:
        stick = scenarios.run_stick(build, args.sessions, args.wait, log,
                                    os.path.abspath(args.stick_against)
                                    if args.stick_against else None)
        t = table.Table()
        table.stick_rows(t, stick)
        print(table.render(t.rows, info, [x for r in (stick or []) for x in r["exit_status"]]),
              flush=True)
        return
    all0, steal0 = scenarios.cpu_times()
    info["load"] = [scenarios.load()]
    d = {"machine": info}
    d["model"] = scenarios.run_model(build, log, args.quick)
    d["tones"] = scenarios.run_tones(build, 1 if args.quick else 3, log)
    d["ticks"] = scenarios.run_ticks(build, args.ticks, log)
    d["starts"] = scenarios.run_startup(build, args.starts, log)
    d["sessions"] = scenarios.run_sessions(build, args.sessions, args.rounds, args.keys,
                                           args.wait, log)
    d["sound_memory"] = scenarios.run_sound_memory(build, 2 if args.quick else 4, log)
    all1, steal1 = scenarios.cpu_times()
    info["steal_pct"] = 100.0 * (steal1 - steal0) / max(1, all1 - all0)
    variants = d["variants"] = {}
    vrounds = max(1, args.rounds // 2 + 1)
    variants["REELIX_BLINK=terminal"] = scenarios.run_sessions(
        build, 1, vrounds, 5, args.wait, log, {"REELIX_BLINK": "terminal"},
        " (blinking left to the terminal)")
    variants["COLORTERM=truecolor"] = scenarios.run_sessions(
        build, 1, vrounds, 5, min(args.wait, 5.0), log, {"COLORTERM": "truecolor"},
        " (24-bit colour)")
    variants["starts REELIX_AUDIO=none"] = scenarios.run_startup(
        build, max(4, args.starts), log, {"REELIX_AUDIO": "none"})
    if scenarios.uses_sdl(build):
        variants["SDL_AUDIODRIVER=dummy"] = scenarios.run_sessions(
            build, 1, vrounds, 5, args.wait, log, {"SDL_AUDIODRIVER": "dummy"},
            " (an audio device open)")
    d["stick"] = (scenarios.run_stick(build, args.sessions, args.wait, log)
                  if scenarios.uses_sdl(build) else None)
    d["window"] = (peers.run_window(build, 3 if args.quick else 10, 2 if args.quick else 5,
                                    2 if args.quick else 3, log) if args.window else None)
    info["load"].append(scenarios.load())
    if args.json:
        with open(args.json, "w") as f:
            json.dump(d, f, indent=1)
    print_table(d)

    # The terminal host's own figures, from its own script.
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "terminal_bench.sh")
    if args.terminal_bench and os.path.exists(script):
        log("the terminal host's benchmarks (bench/terminal_bench.sh)")
        print("\nThe terminal host's own benchmarks (bench/terminal_bench.sh):", flush=True)
        subprocess.run(["bash", script, build], check=False)


if __name__ == "__main__":
    main()
