#!/usr/bin/env python3
"""Where the bytes of a round go: plays the real game on a pseudo-terminal (as
bench.py does), records some rounds and breaks every byte down by kind
(colour changes, cursor moves, glyphs, erases, brackets, cursor visibility)
and every frame by what it changes (the marquee's blink, the reels, the
money line, the prompt, ...).

Usage: frame_bytes.py BUILD_DIR [--rounds N] [--env NAME=VALUE ...] [--frames]
"""

import argparse
import collections
import os
import re
import shutil
import signal
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reelixbench.terminal import BURST_GAP_NS, PtyProgram  # noqa: E402
from reelixbench.scenarios import (COIN_PROMPT, PULL_PROMPT, casino_work, idle,  # noqa: E402
                                    repaint_bytes, sit_down)

CSI = re.compile(rb"\x1b\[(\??)([0-9;]*)([@-~])")


def tokens(data, row):
    """(kind, bytes, row) for each piece of a frame; row is where the cursor
    is (1-25, 0 when not known) and is carried from frame to frame."""
    out = []
    i = 0
    while i < len(data):
        m = CSI.match(data, i)
        if m:
            priv, params, final = m.group(1), m.group(2), m.group(3)
            seq = m.group(0)
            if priv and params == b"2026":
                kind = "brackets"
            elif priv:
                kind = "cursor on/off"
            elif final == b"m":
                kind = "colour (SGR)"
            elif final == b"X":
                kind = "erase (ECH)"
            elif final in b"HCDGdAB":
                kind = "cursor move"
                if final == b"H":
                    row = int(params.split(b";")[0] or b"1")
                elif final == b"d":
                    row = int(params or b"1")
                elif final == b"A":
                    row -= int(params or b"1")
                elif final == b"B":
                    row += int(params or b"1")
            else:
                kind = "other CSI"
            out.append((kind, seq, row))
            i = m.end()
            continue
        b = data[i]
        if b == 0x0D or b == 0x0A or b == 0x08:
            if b == 0x0A and row:
                row += 1
            out.append(("cursor move", data[i:i + 1], row))
            i += 1
        elif b == 0x07:
            out.append(("bell", data[i:i + 1], row))
            i += 1
        elif b == 0x1B:
            out.append(("other escape", data[i:i + 2], row))
            i += 2
        else:
            n = 1 if b < 0x80 else (2 if b < 0xE0 else (3 if b < 0xF0 else 4))
            out.append(("glyph", data[i:i + n], row))
            i += n
    return out, row


def frame_kind(rows):
    """What a frame changes, from the rows it writes on."""
    rows = set(rows) - {0}
    names = []
    if 1 in rows:
        names.append("marquee")
    if rows & set(range(4, 11)):
        names.append("reels")
    if rows & {19, 20, 21}:
        names.append("money line")
    if rows & {22, 23, 24, 25}:
        names.append("prompt")
    rest = rows - {1, 19, 20, 21, 22, 23, 24, 25} - set(range(4, 11))
    if rest:
        names.append("rows " + ",".join(str(r) for r in sorted(rest)))
    return " + ".join(names) or "cursor only"


def bursts(chunks):
    out, last = [], None
    for t, d in chunks:
        if last is None or t - last > BURST_GAP_NS:
            out.append(b"")
        out[-1] += d
        last = t
    return out


def play(build, rounds, env):
    work = casino_work(build, "reelix-bytes-")
    try:
        p = PtyProgram([os.path.join(build, "reelix")], cwd=work, env=env)
        try:
            sit_down(p, b"1")
            idle(p, 0.5)
            repaint, _ = repaint_bytes(p)
            recorded = []
            for _ in range(rounds):
                p.wait_text(COIN_PROMPT, 5, row=22)
                idle(p, 0.05)
                i0 = len(p.chunks)
                p.send(b"\r")
                p.wait_text(PULL_PROMPT, 5, row=22)
                idle(p, 0.03)
                p.send(b"\r")
                p.wait_text(COIN_PROMPT, 300, row=22)
                p.wait_quiet(0.01)
                recorded.append(bursts(p.chunks[i0:]))
            p.signal(signal.SIGTERM)
            p.wait_exit(5)
            return repaint, recorded
        finally:
            p.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--env", action="append", default=[])
    ap.add_argument("--frames", action="store_true", help="print every frame")
    args = ap.parse_args()
    env = dict(e.split("=", 1) for e in args.env)
    repaint, recorded = play(os.path.abspath(args.build), args.rounds, env)

    by_kind = collections.Counter()
    by_frame = collections.defaultdict(lambda: [0, 0, collections.Counter()])
    total = frames = 0
    for n, rnd in enumerate(recorded):
        row = 0
        rbytes = sum(len(b) for b in rnd)
        blink = sum(1 for d in rnd if frame_kind(t[2] for t in tokens(d, 1)[0]) == "marquee")
        print("round %d: %d frames (%d of the marquee alone), %d bytes, %.2f%% of a repaint"
              " (%.0f B) at every frame"
              % (n + 1, len(rnd), blink, rbytes, 100.0 * rbytes / (len(rnd) * repaint), repaint))
        for data in rnd:
            toks, row_after = tokens(data, row)
            kind = frame_kind(r for _, _, r in toks)
            row = row_after
            f = by_frame[kind]
            f[0] += 1
            f[1] += len(data)
            for k, b, _ in toks:
                by_kind[k] += len(b)
                f[2][k] += len(b)
            if args.frames:
                print("  %4d B %-28s %r" % (len(data), kind, data[:400]))
        total += rbytes
        frames += len(rnd)
    print("\nall %d rounds: %d frames, %d bytes, %.2f%% of the repaint" %
          (len(recorded), frames, total, 100.0 * total / (frames * repaint)))
    print("\nbytes by kind:")
    for k, v in by_kind.most_common():
        print("  %-16s %7d  %5.1f%%" % (k, v, 100.0 * v / total))
    print("\nframes by what they change (count, bytes, mean, share; then bytes by kind):")
    for kind, (n, b, kinds) in sorted(by_frame.items(), key=lambda x: -x[1][1]):
        detail = ", ".join("%s %d" % (k, v) for k, v in kinds.most_common())
        print("  %-28s %4d %7d %7.1f %5.1f%%  %s" % (kind, n, b, b / n, 100.0 * b / total, detail))


if __name__ == "__main__":
    main()
