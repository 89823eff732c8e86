"""The table of figures: each row a figure, its peer's figure from the same
run beside it, the goal, and a verdict that needs a margin beyond the spread
of the figure's own runs.

A verdict is "meets" when every run meets the goal (the worst quartile when
there are eight runs or more), "MISSES" when none does (the best quartile),
and "within noise" in between. A row whose figure is missing says so and
MISSES. A row that cannot fail is "information".
"""

import statistics

from .terminal import CLK_TCK

TICK_HZ = 1193180 / 65536
TICK_MS = 1000 / TICK_HZ
INFO = "information"
MISSING = "not measured"


def percentile(values, q):
    s = sorted(values)
    if not s:
        return float("nan")
    k = (len(s) - 1) * q
    lo = int(k)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)


def spread(values):
    """The range a verdict must clear: min to max, or the quartiles of eight
    runs or more (one stray start on a shared machine does not decide)."""
    if len(values) >= 8:
        return percentile(values, 0.25), percentile(values, 0.75)
    return min(values), max(values)


def judge(values, limit, higher=False):
    """Lower is better unless higher: meets, within noise, or MISSES."""
    values = [v for v in values if v is not None]
    if not values:
        return "MISSES"
    lo, hi = spread(values)
    best, worst = (hi, lo) if higher else (lo, hi)
    good = (lambda v: v > limit) if higher else (lambda v: v <= limit)
    if good(worst):
        return "meets"
    if not good(best):
        return "MISSES"
    return "within noise"


def exact(ok):
    """A verdict on counts, where there is no noise."""
    return "meets" if ok else "MISSES"


def worse(*verdicts):
    order = ["meets", "within noise", "MISSES"]
    return max(verdicts, key=order.index)


def span(values, fmt="%.2f"):
    """The median and, in brackets, the spread a verdict must clear: the
    range of the runs, or their quartiles from eight runs on."""
    values = list(values)
    if len(values) == 1:
        return fmt % values[0]
    lo, hi = spread(values)
    return "%s [%s-%s]" % (fmt % statistics.median(values), fmt % lo, fmt % hi)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, measured, goal, verdict):
        self.rows.append((figure, measured, goal, INFO if verdict is None else verdict))

    def missing(self, figure, goal, why=""):
        self.add(figure, MISSING + (": " + why if why else ""), goal, "MISSES")


def ratios(pairs):
    return [a / b for a, b in pairs if a is not None and b]


def idle_rows(t, name, runs, key, peer_key, game_shows_nothing=False):
    game = [s[key] for s in runs if s.get(key)]
    peer = [s[peer_key] for s in runs if s.get(peer_key)]
    if not game:
        t.missing(name, "<= 1.5x the peer")
        return
    cpu = [g["sched_pct"] for g in game]
    wk = [g["wakeups_per_s"] for g in game]
    secs = sum(g["seconds"] for g in game)
    r = ratios([(g["sched_pct"], q["sched_pct"]) for g, q in zip(game, peer)])
    measured = ("%s%% of a core, %s wake-ups/s, %d thread(s) (%.0f s)"
                % (span(cpu, "%.4f"), span(wk), max(g["threads"] for g in game), secs))
    if game_shows_nothing:
        # Nothing on the screen changes here: the game sleeps until a key, so
        # against a blinking peer it cannot lose; only its wake-ups can fail.
        t.add(name, measured + "; CPU %s x the peer (cannot fail: the game has nothing to "
              "show, the peer blinks)" % (span(r) if r else "n/a"),
              "no wake-ups (< 0.2/s)", judge(wk, 0.2))
    elif r:
        t.add(name, measured + "; CPU %s x the peer" % span(r),
              "<= 1.5x the peer; <= 5 wake-ups/s", worse(judge(r, 1.5), judge(wk, 5)))
    else:
        t.missing(name, "<= 1.5x the peer", "no peer built")
    if peer:
        t.add("  the ncursesw peer beside it (the 35 lights every 4 ticks)",
              "%s%% of a core, %s wake-ups/s"
              % (span([q["sched_pct"] for q in peer], "%.4f"),
                 span([q["wakeups_per_s"] for q in peer])), "(the peer)", None)


def stick_rows(t, stick):
    """The joystick pull prompt against its two peers."""
    if not stick:
        t.missing("idle at the joystick pull prompt (virtual stick)", "<= (a) + (b)",
                  "no virtual stick or SDL")
        return
    r = [x["stick"]["sched_pct"] / max(x["keyboard"]["sched_pct"] + x["pump"]["sched_pct"], 1e-9)
         for x in stick]
    g = [x["stick"] for x in stick]
    t.add("idle at the joystick pull prompt (virtual stick)",
          "%s%% of a core, %s wake-ups/s, %d thread(s); %s x (a) + (b) (pulls taken in %s ms)"
          % (span([x["sched_pct"] for x in g], "%.4f"), span([x["wakeups_per_s"] for x in g]),
             max(x["threads"] for x in g), span(r), ", ".join("%.0f" % x["pull_ms"] for x in stick)),
          "<= (a) + (b)", judge(r, 1.0))
    for k, label in (("keyboard", "  (a) the coin prompt beside it (keyboard)"),
                     ("pump", "  (b) SDL's event pump once a tick, same stick")):
        t.add(label, "%s%% of a core, %s wake-ups/s"
              % (span([x[k]["sched_pct"] for x in stick], "%.4f"),
                 span([x[k]["wakeups_per_s"] for x in stick])), "(the peer)", None)
    other = [x["against"] for x in stick if x.get("against")]
    if other:
        t.add("  the other build (--stick-against) beside them",
              "%s%% of a core" % span([x["sched_pct"] for x in other], "%.4f"), "(A/B)", None)


def round_rows(t, sessions):
    rounds = [r for s in sessions for r in s["rounds"]]
    if not rounds:
        t.missing("CPU over a whole round", "< 3% of a core")
        return
    pct = [100.0 * r["stat_ticks"] / CLK_TCK / r["seconds"] for r in rounds]
    pct_ns = [100.0 * r["sched_ns"] / 1e9 / r["seconds"] for r in rounds]
    t.add("CPU over a whole round", "%s%% (schedstat %.2f%%; %d won)"
          % (span(pct_ns), statistics.median(pct_ns), sum(1 for r in rounds if r["payout"] > 0)),
          "< 3% of a core", worse(judge(pct_ns, 3), judge(pct, 3)))

    rep = [r for r in rounds if r.get("replay")]
    if rep:
        share = [r["bytes"] / max(1, r["replay"]["bytes"]) for r in rep]
        most = max(rep, key=lambda r: r["bytes"] / max(1, r["replay"]["bytes"]))
        t.add("bytes per spin against ncursesw, the same frames",
              "%s x ncursesw's bytes by round, worst %.3f ($%g won); the game %d B, ncursesw %d B "
              "a round (medians)"
              % (span(share, "%.3f"), max(share), most["payout"],
                 statistics.median(r["bytes"] for r in rep),
                 statistics.median(r["replay"]["bytes"] for r in rep)),
              "< 0.5 in every round", exact(max(share) < 0.5))
    else:
        t.missing("bytes per spin against ncursesw, the same frames", "< 0.5 in every round")
    repaint = statistics.median(s["repaint_bytes"] for s in sessions)
    counted = [r for r in rounds if r["frames"]]
    ratios_ = [100.0 * r["bytes"] / (r["frames"] * repaint) for r in counted]
    t.add("  bytes against a full repaint at every burst",
          "%s%%; %d B a spin, %d bursts x %d B (a burst is a frame; more, smaller bursts would "
          "lower this)" % (span(ratios_), statistics.median(r["bytes"] for r in rounds),
                            statistics.median(r["frames"] for r in rounds), repaint),
          "(information)", None)


def tick_rows(t, ticks):
    if not ticks:
        t.missing("tick pacing", "18.2065/s within 0.1%")
        return
    err = 100.0 * (ticks["rate_fit"] - TICK_HZ) / TICK_HZ
    fl = ticks["floor"]
    # The tail is the machine's: an interval over a tick + 2 ms is a late
    # wake-up, which the bare sleeper beside it meets as often. The game is
    # judged against that count, with a count's own spread (twice its square
    # root) as the noise.
    over, floor_over = ticks["over_tick_plus_2ms"], fl["over_tick_plus_2ms"]
    if over <= floor_over:
        tail = "meets"
    elif over <= floor_over + 2 * (floor_over + 1) ** 0.5:
        tail = "within noise"
    else:
        tail = "MISSES"
    t.add("tick pacing, %d waitTick calls" % ticks["waits"],
          "%.4f/s (%+.3f%%); longest %.2f ms, p99 %.2f ms, %d over %.1f ms (the sleeper: %d)"
          % (ticks["rate_fit"], err, ticks["max_us"] / 1e3, ticks["p99_us"] / 1e3, over,
             TICK_MS + 2, floor_over),
          "18.2065/s within 0.1%; no more late than the sleeper",
          worse(exact(abs(err) < 0.1), tail))
    t.add("  a bare sleeper beside it", "%.4f/s; longest %.2f ms, p99 %.2f ms, %d over"
          % (fl["rate_fit"], fl["max_us"] / 1e3, fl["p99_us"] / 1e3, fl["over_tick_plus_2ms"]),
          "(the floor)", None)


def key_rows(t, sessions):
    p99 = [percentile(s["key_latency_ms"], 0.99) for s in sessions if s["key_latency_ms"]]
    if not p99:
        t.missing("key to game, at a prompt", "< 5 ms p99")
        return
    t.add("key to game, at a prompt", "p99 %s ms by visit (%d keys)"
          % (span(p99), sum(len(s["key_latency_ms"]) for s in sessions)), "< 5 ms p99",
          judge(p99, 5))
    echo = [percentile(s["echo_latency_ms"], 0.99) for s in sessions if s["echo_latency_ms"]]
    if echo:
        t.add("  the same, to a program that only echoes", "p99 %s ms by visit" % span(echo),
              "(the floor)", None)
    coin = [r["coin_key_ms"] for s in sessions for r in s["rounds"]
            if r.get("coin_key_ms") is not None]
    if coin:
        t.add("  coin key to the frame that answers it", "%s ms" % span(coin), "(the floor above)",
              None)


def tone_rows(t, tones):
    goal = "sample-exact; onset < 30 ms"
    keys = ("differing", "late", "onset_device_max_ms", "edges_predicted", "edges_found",
            "edges_unexpected", "reopen_device_max_ms")
    runs = [r for r in (tones or []) if r]
    if not runs or not all(all(k in r for k in keys) for r in runs) or len(runs) < len(tones):
        t.missing("back-to-back tones in the audio stream", goal,
                  "no SDL speaker built" if not tones else "a run gave no figures")
        return
    t.add("the game's round of tones (a win of %d coins): edges" % runs[0]["coins_won"],
          "%d of %d predicted edges found within half a frame (worst %.2f); %d unexpected; in %d "
          "runs of %d tones" % (sum(r["edges_found"] for r in runs),
                                sum(r["edges_predicted"] for r in runs),
                                max(r["edges_worst_frames"] for r in runs),
                                sum(r["edges_unexpected"] for r in runs), len(runs), runs[0]["tones"]),
          "all of them, none unexpected",
          exact(all(r["edges_found"] == r["edges_predicted"] and r["edges_unexpected"] == 0
                    for r in runs)))
    t.add("  against the speaker's own rendering",
          "%d samples off, %d tones late" % (sum(r["differing"] for r in runs),
                                             sum(r["late"] for r in runs)),
          "sample-exact", exact(all(r["differing"] == 0 and r["late"] == 0 for r in runs)))
    dev = [r["onset_device_max_ms"] for r in runs]
    t.add("  onset after a pause, with the device's buffer", "max %s ms by run" % span(dev, "%.1f"),
          "< 30 ms", judge(dev, 30))
    t.add("  of the onset: placed ahead, the driver late",
          "placed ahead: median %.1f ms; the driver's callback later than foretold: max %.1f ms"
          % (statistics.median(r["lead_median_ms"] for r in runs),
             max(r["driver_late_max_ms"] for r in runs)), "(breakdown)", None)
    re_ = [r["reopen_device_max_ms"] for r in runs]
    t.add("  the first tone after the device was given back",
          "max %s ms with the device's buffer by run (%d tones)"
          % (span(re_, "%.1f"), sum(r["reopen_tones"] for r in runs)), "< 30 ms", judge(re_, 30))
    silent = [r["audio_thread_pct"] for r in runs if "audio_thread_pct" in r]
    if silent:
        t.add("  audio thread while silent (dummy driver)", "%s%%" % span(silent, "%.3f"),
              "(part of the CPU budget)", None)


def start_rows(t, starts, none_starts, sessions):
    pairs = [p for p in starts if "game" in p and "peer" in p]
    if not pairs:
        t.missing("start to first screen, against the ncursesw peer", "<= 1.5x the peer")
        return
    for label, runs in (("", pairs), (" with REELIX_AUDIO=none",
                                      [p for p in none_starts if "game" in p and "peer" in p])):
        if not runs:
            t.missing("start to first screen%s" % label, "<= 1.5x the peer")
            continue
        r = ratios([(p["game"]["startup_ms"], p["peer"]["startup_ms"]) for p in runs])
        t.add("start to first screen%s, against the ncursesw peer" % label,
              "%s ms against the peer's %s ms: %s x"
              % (span([p["game"]["startup_ms"] for p in runs], "%.1f"),
                 span([p["peer"]["startup_ms"] for p in runs], "%.1f"), span(r)),
              "<= 1.5x the peer", judge(r, 1.5))
    for label, runs in (("", pairs), (" with REELIX_AUDIO=none",
                                      [p for p in none_starts if "game" in p and "peer" in p])):
        if not runs:
            continue
        r = ratios([(p["game"]["rss_kb"], p["peer"]["rss_kb"]) for p in runs])
        t.add("resident memory at the door%s" % label,
              "%s MB against the peer's %s MB: %s x"
              % (span([p["game"]["rss_kb"] / 1024 for p in runs], "%.2f"),
                 span([p["peer"]["rss_kb"] / 1024 for p in runs], "%.2f"), span(r)),
              "<= 1.25x the peer", judge(r, 1.25))
    allstarts = [p["game"]["startup_ms"] for p in pairs + none_starts if "game" in p]
    t.add("  start to first screen, absolute", "%s ms" % span(allstarts, "%.1f"), "< 50 ms",
          judge(allstarts, 50))
    hwm = [s["hwm_kb"] / 1024 for s in sessions if s.get("hwm_kb")]
    if hwm:
        t.add("  peak resident memory over a visit (VmHWM)", "%s MB" % span(hwm, "%.1f"),
              "< 10 MB", judge(hwm, 10))


def sound_memory_rows(t, pairs):
    name = "resident memory at the coin prompt after the coin's tones (SDL loaded at the first key)"
    pairs = [p for p in pairs or [] if "game" in p and "peer" in p]
    if not pairs:
        t.missing(name, "<= 1.25x the peer", "no SDL or no ncursesw peer")
        return
    r = ratios([(p["game"]["rss_kb"], p["peer"]["rss_kb"]) for p in pairs])
    t.add(name, "%s MB against the peer's %s MB: %s x"
          % (span([p["game"]["rss_kb"] / 1024 for p in pairs], "%.2f"),
             span([p["peer"]["rss_kb"] / 1024 for p in pairs], "%.2f"), span(r)),
          "<= 1.25x the peer", judge(r, 1.25))
    t.add("  the ncursesw peer beside it (SDL loaded at its first key, the same tones through "
          "SDL's sound opened the same way)",
          "peak %s MB, the game's %s MB; threads after: %s and %s"
          % (span([p["peer"]["hwm_kb"] / 1024 for p in pairs], "%.2f"),
             span([p["game"]["hwm_kb"] / 1024 for p in pairs], "%.2f"),
             span([p["peer"]["threads"] for p in pairs], "%d"),
             span([p["game"]["threads"] for p in pairs], "%d")), "(the peer)", INFO)


def model_rows(t, model):
    if not model or not model.get("rounds_per_s"):
        t.missing("the machine's speed (shipped spin, headless)", "> 100,000 rounds/s")
        return
    rates = model["rounds_per_s"]
    loads = model.get("load") or []
    t.add("the machine's speed (shipped spin, headless)",
          "%s rounds/s (return %.4f a coin, exact %.4f); one-minute load %s"
          % (span(rates, "%.0f"), model["measured_return"], model["exact_return"],
             " to ".join("%.1f" % x for x in loads) or "not read"),
          "> 100,000 rounds/s (on a quiet machine)", judge(rates, 100000, higher=True))


def window_rows(t, window):
    if not window:
        t.missing("window at the coin prompt", "<= 1.5x the peer", "Xvfb or the peer missing")
        return
    for size in ("720x540", "1440x1080"):
        w = window.get(size)
        if not w:
            t.missing("window %s" % size, "<= 1.5x the peer")
            continue
        g, p = w["game"], w["peer"]
        shown = " (opened at %s)" % w["game_window"] if w["game_window"] != size else ""
        r = ratios(zip(g["cpu_pct"], p["cpu_pct"]))
        t.add("window %s%s at the coin prompt" % (size, shown),
              "%s%% of a core, %s wake-ups/s, %d thread(s); %s x the peer"
              % (span(g["cpu_pct"], "%.4f"), span(g["wakeups_per_s"]), g["threads"], span(r)),
              "<= 1.5x the peer", judge(r, 1.5))
        t.add("  the SDL peer beside it (window surface, the marquee's 35 lights)",
              "%s%% of a core, %s wake-ups/s, %d thread(s)"
              % (span(p["cpu_pct"], "%.4f"), span(p["wakeups_per_s"]), p["threads"]),
              "(the peer)", None)
        fr = ratios(zip(g["first_picture_us"], p["first_picture_us"]))
        gf = [v / 1e3 for v in g["first_picture_us"] if v is not None]
        pf = [v / 1e3 for v in p["first_picture_us"] if v is not None]
        if fr and gf and pf:
            t.add("  first picture after start (the X server's pixels, settled)",
                  "%s ms against the peer's %s ms: %s x"
                  % (span(gf, "%.0f"), span(pf, "%.0f"), span(fr)),
                  "<= 1.5x the peer", judge(fr, 1.5))
        else:
            t.missing("  first picture after start", "<= 1.5x the peer",
                      "the picture did not settle")
        t.add("  resident memory at the coin prompt (REELIX_AUDIO=none)",
              "%.1f MB against the peer's %.1f MB: %.2fx"
              % (g["rss_kb"] / 1024, p["rss_kb"] / 1024, g["rss_kb"] / p["rss_kb"]),
              "<= 1.5x the peer", judge([g["rss_kb"] / p["rss_kb"]], 1.5))


def variant_rows(t, variants):
    for name, runs in variants.items():
        if not runs or name.startswith("starts"):
            continue
        vr = [r for s in runs for r in s["rounds"]]
        rep = [r["bytes"] / max(1, r["replay"]["bytes"]) for r in vr if r.get("replay")]
        t.add("  with %s" % name,
              "coin prompt %.4f%%; round %.2f%%; %d B a spin, %s x ncursesw (%d rounds)"
              % (statistics.median(s["wait"]["sched_pct"] for s in runs),
                 statistics.median(100.0 * r["sched_ns"] / 1e9 / r["seconds"] for r in vr),
                 statistics.median(r["bytes"] for r in vr),
                 "%.3f" % statistics.median(rep) if rep else "n/a", len(vr)),
              "(information)", None)


def table(d):
    """The rows of a run's JSON (see bench.py)."""
    t = Table()
    sessions = d.get("sessions") or []
    variants = d.get("variants") or {}
    idle_rows(t, "idle at the door", sessions, "door", "door_peer", game_shows_nothing=True)
    idle_rows(t, "idle at the coin prompt", sessions, "wait", "wait_peer")
    idle_rows(t, "idle at the money prompt", sessions, "money", "money_peer",
              game_shows_nothing=True)
    idle_rows(t, "idle at the pull prompt (keyboard)", sessions, "pull", "pull_peer")
    idle_rows(t, "idle at the summary menu", sessions, "summary", "summary_peer",
              game_shows_nothing=True)
    for name, runs in variants.items():
        if runs and name.startswith("SDL_AUDIODRIVER"):
            idle_rows(t, "  the coin prompt with %s" % name, runs, "wait", "wait_peer")
    stick_rows(t, d.get("stick"))
    window_rows(t, d.get("window"))
    if sessions:
        round_rows(t, sessions)
    tick_rows(t, d.get("ticks"))
    if sessions:
        key_rows(t, sessions)
    tone_rows(t, d.get("tones"))
    start_rows(t, d.get("starts") or [], variants.get("starts REELIX_AUDIO=none") or [],
               sessions)
    sound_memory_rows(t, d.get("sound_memory"))
    model_rows(t, d.get("model"))
    variant_rows(t, variants)
    return t.rows


def exit_statuses(d):
    out = [s["exit_status"] for s in d.get("sessions") or []]
    out += [s["exit_status"] for runs in (d.get("variants") or {}).values() for s in runs
            if "exit_status" in s]
    out += [x for r in d.get("stick") or [] for x in r["exit_status"]]
    return out


def render(rows, info, exits):
    lines = ["machine: %d cores, %s, Linux %s; CPU time stolen by the hypervisor during the "
             "run: %.1f%%" % (info["nproc"], info["cpu"], info["kernel"],
                              info.get("steal_pct", float("nan"))),
             "one-minute load average at the start and the end: %s"
             % " and ".join("%.1f" % x for x in info.get("load", [])),
             "game exit statuses: %s" % exits]
    head = ("figure", "measured", "goal", "verdict")
    w = [max(len(r[i]) for r in rows + [head]) for i in range(4)]
    lines.append("| " + " | ".join(h.ljust(w[i]) for i, h in enumerate(head)) + " |")
    lines.append("|" + "|".join("-" * (x + 2) for x in w) + "|")
    for r in rows:
        lines.append("| " + " | ".join(c.ljust(w[i]) for i, c in enumerate(r)) + " |")
    return "\n".join(lines)
