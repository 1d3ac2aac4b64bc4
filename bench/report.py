#!/usr/bin/env python3
"""Turns the raw figures of bench/run.sh into bench/results.md.

usage: report.py RAW_DIR OUT_FILE
"""

import math
import os
import re
import statistics
import sys

raw, out = sys.argv[1], sys.argv[2]


def path(name):
    return os.path.join(raw, name)


def lines(name):
    try:
        with open(path(name)) as f:
            return [l.rstrip("\n") for l in f if l.strip()]
    except FileNotFoundError:
        return []


def kv(text):
    return dict(m.groups() for m in re.finditer(r"(\w+)=(\S+)", text))


def num(x):
    try:
        v = float(x)
        return None if math.isnan(v) else v
    except (TypeError, ValueError):
        return None


def summary(values, fmt="{:.0f}"):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a", None
    med = statistics.median(values)
    return f"{fmt.format(med)} ({fmt.format(min(values))}–{fmt.format(max(values))})", med


def verdict(ok):
    return "n/a" if ok is None else ("met" if ok else "**missed**")


machine = dict(l.split("=", 1) for l in lines("machine.txt"))
md = []
goals = []

md.append("# Benchmarks\n")
md.append("Measured by `bash bench/run.sh` in one run; every figure below comes from that run. "
          "Figures are medians with the minimum and maximum in brackets. The machine is shared, "
          "so the load average is given too.\n")
md.append("| Machine | |\n|---|---|")
for key, label in [("date", "When"), ("nproc", "Cores (nproc)"), ("cpu", "CPU"), ("memory", "Memory"),
                   ("kernel", "Kernel"), ("os", "System"), ("qt", "Qt (libqt6core6)"),
                   ("compiler", "Compiler"), ("build_type", "Build type"),
                   ("load_before", "Load average before"), ("load_after", "Load average after")]:
    md.append(f"| {label} | {machine.get(key, 'n/a')} |")
if machine.get("quick") == "1":
    md.append("\n**Quick run (BENCH_QUICK=1): fewer rounds and shorter periods; not for quoting.**")
md.append("")

# 1. Start-up ---------------------------------------------------------------------------
# Two measures of the same start: the first window of the process mapped anywhere, and the
# first window the window manager puts on the screen.
MEASURES = [("map_ms", "first window mapped"), ("wm_map_ms", "first window on screen")]
start = {}
for l in lines("startup.txt"):
    peer, _round, rest = l.split(" ", 2)
    d = kv(rest)
    start.setdefault(peer, []).append({k: num(d.get(k)) for k in ("map_ms", "wm_map_ms", "rss_kb")})
rounds = max((len(v) for v in start.values()), default=0)
md.append("## 1. Start-up: process start to the first window\n")
md.append(f"{rounds} interleaved rounds per program (the order rotates every round; one round before "
          "them is not counted). Measured by `tockly_bench_mapprobe` from just before the fork, two ways: "
          "**mapped**, the first MapNotify of any window of that process wherever it is mapped (a popup, "
          "or the client inside the window manager's frame before the frame is mapped, counts); and "
          "**on screen**, the first MapNotify on the root of a window that is not override-redirect and "
          "is the process's own or the frame holding it, which is when the window manager has put the "
          "window on the screen. Windows are attributed to processes through X-Resource; Xvfb 1280×800 "
          "with openbox.\n")
md.append("| Program | First window mapped, ms | First window on screen, ms | Resident memory 1 s after, MB |"
          "\n|---|---|---|---|")
med = {k: {} for k, _ in MEASURES}
med_rss = {}
PEERS = [("tockly", "Tockly"), ("xmessage", "`xmessage`"), ("zenity", "`zenity --info`"),
         ("bareqt", "A bare Qt window (`tockly_bench_bareqt`)")]
# The same two with the accessibility bus on (part 1a of run.sh), where it was there.
A11Y_PEERS = [("tockly_a11y", "Tockly, accessibility bus on"),
              ("bareqt_a11y", "A bare Qt window, accessibility bus on")]
PEERS += [p for p in A11Y_PEERS if p[0] in start]
for peer, label in PEERS:
    vals = start.get(peer, [])
    cells = []
    for k, _ in MEASURES:
        s_, med[k][peer] = summary([v[k] for v in vals])
        cells.append(s_)
    s_rss, med_rss[peer] = summary([v["rss_kb"] / 1024 if v["rss_kb"] else None for v in vals], "{:.1f}")
    md.append(f"| {label} | {cells[0]} | {cells[1]} | {s_rss} |")
md.append("")


def ratio(k, a, b):
    return med[k][a] / med[k][b] if med[k].get(a) and med[k].get(b) else None


fr = lambda v: "n/a" if v is None else f"{v:.2f}"
md.append("Ratios of the medians:\n")
md.append("| Tockly / | " + " | ".join(label for _, label in MEASURES) + " |\n|---|---|---|")
for peer, label in [("bareqt", "a bare Qt window"), ("xmessage", "`xmessage`"), ("zenity", "`zenity --info`")]:
    md.append(f"| {label} | " + " | ".join(fr(ratio(k, "tockly", peer)) for k, _ in MEASURES) + " |")
if "tockly_a11y" in start and "bareqt_a11y" in start:
    md.append("| a bare Qt window, both with the accessibility bus on | "
              + " | ".join(fr(ratio(k, "tockly_a11y", "bareqt_a11y")) for k, _ in MEASURES) + " |")
md.append("")
if "tockly_a11y" in start:
    md.append("With the accessibility bus on: the session's at-spi bus switched on (`org.a11y.Status` "
              "`IsEnabled`, as a screen reader does) and `QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1`, the two "
              "programs interleaved in rounds of their own after the others.\n")
r_q = ratio("wm_map_ms", "bareqt", "xmessage")
if r_q:
    md.append(f"The bare Qt window (a `QApplication` and one `QLabel`, nothing of ours) alone takes "
              f"{r_q:.2f} × `xmessage` to be on screen: that much is the toolkit's own start-up (library "
              f"loading and relocation, fontconfig, the X connection). Tockly's share beyond it is "
              f"{med['map_ms']['tockly'] - med['map_ms']['bareqt']:.0f} ms mapped and "
              f"{med['wm_map_ms']['tockly'] - med['wm_map_ms']['bareqt']:.0f} ms on screen.\n")
instr = {}
for l in lines("instructions.txt"):
    peer, *count = l.split()
    instr[peer] = int(count[0]) if count and count[0].isdigit() else None
r_i = instr["tockly"] / instr["bareqt"] if instr.get("tockly") and instr.get("bareqt") else None
r_ia = (instr["tockly_a11y"] / instr["bareqt_a11y"]
        if instr.get("tockly_a11y") and instr.get("bareqt_a11y") else None)
if instr:
    md.append("Instructions from exec to the first map request (`valgrind --tool=callgrind "
              "--dump-before=xcb_map_window`, every thread of the process, one run each; counts repeat "
              "to a few in a thousand where wall-clock times do not):\n")
    md.append("| Program | Instructions, millions |\n|---|---|")
    for peer, label in ([("tockly", "Tockly"), ("bareqt", "A bare Qt window"),
                         ("bareqt_fonts", "A bare Qt window in the main window's three faces")] + A11Y_PEERS):
        if peer not in instr:
            continue
        v = instr.get(peer)
        md.append(f"| {label} | {v / 1e6:.1f} |" if v else f"| {label} | n/a |")
    md.append(f"\nRatio: {fr(r_i)}" + (f"; with the accessibility bus on: {fr(r_ia)}" if r_ia else "")
              + ". For information: no goal rests on the count.\n")
    if instr.get("bareqt_fonts") and instr.get("bareqt"):
        md.append("The bare window in the main window's three faces (`tockly_bench_bareqt` given the font "
                  "files the program registers: the family at 11 px, 11 px bold and 29 px, one label each) "
                  f"counts {fr(instr['bareqt_fonts'] / instr['bareqt'])} × the bare window; Tockly is "
                  f"{fr(instr['tockly'] / instr['bareqt_fonts']) if instr.get('tockly') else 'n/a'} × that. "
                  "Both register the files Qt's way (`QFontDatabase::addApplicationFont`).\n")
    # Where the two programs' instructions went, by the file the code lives in.
    by_file = {}
    for l in lines("instructions_by_file.txt"):
        peer, count, name = l.split(maxsplit=2)
        if peer in ("tockly", "bareqt"):
            f = name.rsplit("/", 1)[-1]
            f = ("the program itself" if f in ("tockly", "tockly_bench_bareqt", "inlined")
                 else f.split(".so")[0])
            by_file.setdefault(f, {}).setdefault(peer, 0)
            by_file[f][peer] += int(count)
    if by_file:
        md.append("The same instructions by the file whose code ran them (each function's own, "
                  "`callgrind_annotate`), largest differences first:\n")
        md.append("| Code in | Tockly, M | A bare Qt window, M | Difference, M |\n|---|---|---|---|")
        rows = sorted(by_file.items(),
                      key=lambda kv: -abs(kv[1].get("tockly", 0) - kv[1].get("bareqt", 0)))
        rest = [0, 0]
        for f, v in rows:
            t, b = v.get("tockly", 0), v.get("bareqt", 0)
            if abs(t - b) < 2e5:
                rest[0] += t
                rest[1] += b
                continue
            md.append(f"| {f} | {t / 1e6:.1f} | {b / 1e6:.1f} | {(t - b) / 1e6:+.1f} |")
        md.append(f"| everything else | {rest[0] / 1e6:.1f} | {rest[1] / 1e6:.1f} | "
                  f"{(rest[0] - rest[1]) / 1e6:+.1f} |\n")
for k, label in MEASURES:
    r = ratio(k, "tockly", "bareqt")
    goals.append((f"{label.capitalize()} within 1.1 × a bare Qt window", f"{r:.2f} ×" if r else "n/a",
                  verdict(r <= 1.1 if r else None)))
    if "tockly_a11y" in start:
        r = ratio(k, "tockly_a11y", "bareqt_a11y")
        goals.append((f"{label.capitalize()} within 1.1 × a bare Qt window, accessibility bus on",
                      f"{r:.2f} ×" if r else "n/a", verdict(r <= 1.1 if r else None)))
r_x, r_z = ratio("wm_map_ms", "tockly", "xmessage"), ratio("wm_map_ms", "tockly", "zenity")
goals.append(("First window on screen within 1.5 × `xmessage`", f"{r_x:.2f} ×" if r_x else "n/a",
              verdict(r_x <= 1.5 if r_x else None)))
goals.append(("First window on screen under a third of `zenity`", f"{r_z:.2f} ×" if r_z else "n/a",
              verdict(r_z < 1 / 3 if r_z else None)))

# 2. Memory over cycles ------------------------------------------------------------------
md.append("## 2. Resident memory after start-up and over plan–fire–acknowledge cycles\n")
md.append("`tockly_bench_cycles` links the program's libraries, starts as the program does (theme, "
          "title, the three windows, the main window shown) under the same X server and, for every "
          "cycle, sets the test clock, plans through a click on Start, ticks `Timer1` a second early "
          "(nothing) and at the planned second (the overlay is shown modally, the chime is asked for "
          "when the sound check box is ticked, the \"Notification\" box comes up and is answered with "
          "OK from inside its loop), ticks `Timer3` to close the overlay and once more to stop it. "
          "Two runs: with the chime, the box answered 50 ms after it came up; without the chime, "
          "answered at once.\n")
variants = {}
for v in ("sound", "silent"):
    c = {}
    for l in lines(f"cycles_{v}.txt"):
        d = kv(l)
        c[int(d["cycles"])] = int(d["rss_kb"])
    variants[v] = (c, (lines(f"cycles_time_{v}.txt") or ["n/a"])[-1], lines(f"cycles_{v}.err"))
points = sorted(set().union(*[set(c) for c, _, _ in variants.values()]))
if points:
    md.append("| VmRSS, MB, after cycles | " + " | ".join(str(n) for n in points) + " | Run time, s |")
    md.append("|---|" + "---|" * (len(points) + 1))
    for v, label in (("sound", "With chime"), ("silent", "Without chime")):
        c, t, _ = variants[v]
        md.append(f"| {label} | " + " | ".join(f"{c[n] / 1024:.1f}" if n in c else "" for n in points)
                  + f" | {t} |")
    md.append("")
# Flat: from cycle 100 on (the first sample past it in a shorter run), no sample more than
# 256 KB above that one.
FLAT_FROM = 100
growth_all = {}
for v, label in (("sound", "With chime"), ("silent", "Without chime")):
    c, _, err = variants[v]
    later = sorted(n for n in c if n >= FLAT_FROM) or sorted(n for n in c if n > 0)
    if len(later) >= 2:
        first, last = later[0], later[-1]
        top = max(later, key=lambda n: c[n])
        g = c[top] - c[first]
        growth_all[v] = (g, first, last)
        md.append(f"{label}: from cycle {first} to {last}, at most {g:+d} KB above cycle {first} "
                  f"(cycle {top}); {c[last] - c[first]:+d} KB at the end.\n")
    if err:
        shown = err[:8] + (["…"] if len(err) > 8 else [])
        md.append(f"{label}, the driver reported:\n\n```\n" + "\n".join(shown) + "\n```\n")
md.append(f"Counted as flat when no sample from cycle {FLAT_FROM} on lies more than 256 KB above the one "
          f"at cycle {FLAT_FROM}.\n")
allc = [v for c, _, _ in variants.values() for v in c.values()]
md.append("Beside the peers (resident memory one second after their window came up, from part 1):\n")
md.append("| | Tockly at start | Tockly over the cycles with the chime (most) | Tockly over the cycles "
          "without it (most) | A bare Qt window | `xmessage` | `zenity --info` |\n|---|---|---|---|---|---|---|")
sound_c, silent_c = variants["sound"][0], variants["silent"][0]
mb1 = lambda v: "n/a" if v is None else f"{v:.1f}"
peak_sound = max(sound_c.values()) / 1024 if sound_c else None
peak_silent = max(silent_c.values()) / 1024 if silent_c else None
md.append("| VmRSS, MB | " + " | ".join([
    mb1(med_rss.get("tockly")), mb1(peak_sound), mb1(peak_silent), mb1(med_rss.get("bareqt")),
    mb1(med_rss.get("xmessage")), mb1(med_rss.get("zenity"))]) + " |\n")
bare = med_rss.get("bareqt")
at_start = med_rss.get("tockly")
if bare and at_start:
    goals.append(("Resident memory after start within 3 MB of a bare Qt window",
                  f"{at_start:.1f} MB, {at_start - bare:+.1f} MB", verdict(at_start - bare <= 3)))
if bare and peak_sound:
    last = max(sound_c)
    goals.append((f"Resident memory over {last} cycles with the chime within 5 MB of a bare Qt window",
                  f"{peak_sound:.1f} MB at most, {peak_sound - bare:+.1f} MB", verdict(peak_sound - bare <= 5)))
for v, label in (("sound", "with chime"), ("silent", "without chime")):
    if v in growth_all:
        g, first, last = growth_all[v]
        goals.append((f"Flat from cycle {first} to {last} ({label})", f"{g:+d} KB at most above cycle {first}",
                      verdict(g <= 256)))

# 3. Idle cost -------------------------------------------------------------------------
md.append("## 3. Idle cost\n")
idle = {}
for l in lines("idle.txt"):
    label, pid, ticks, hz, secs = l.split()
    idle[label] = dict(pid=int(pid), cpu=int(ticks) / int(hz), secs=float(secs))


def runs(name):
    out_ = {}
    for l in lines(name):
        tid, comm, n = l.split()
        out_[int(tid)] = (comm, int(n))
    return out_


polls = {}
for l in lines("idle_perf.csv"):
    if l.startswith("#"):
        continue
    f = l.split(",")
    if len(f) < 4:
        continue
    m = re.match(r"(.*)-(\d+)$", f[0])
    if not m:
        continue
    count = int(f[1]) if f[1].isdigit() else 0
    polls[int(m.group(2))] = polls.get(int(m.group(2)), 0) + count
md.append("Two copies of the program side by side on the desktop, one with a reminder planned (an hour "
          "ago, so not due until tomorrow) and one with nothing planned, observed over the same period. "
          "CPU time is utime + stime from `/proc/PID/stat`. Wake-ups are counted two ways: the polls "
          "that can sleep, counted by `perf stat` on the tracepoint `syscalls:sys_enter_poll` filtered "
          "to a finite, non-zero timeout (the event loop's waits; `strace` shows that every wake-up is "
          "followed by a zero-timeout poll and by libxcb's polls for writing, which sleep on nothing), "
          "and the run count of the scheduler (`/proc/PID/task/TID/schedstat`, third field, which also "
          "counts preemptions on a busy machine). The GUI thread's figure is the one the design speaks "
          "of; the other threads are Qt's X connection reader (it blocks without a timeout) and D-Bus.\n")
md.append("| | Period, s | CPU time, ms | CPU, % of a core | GUI thread wake-ups/s | GUI thread runs/s | "
          "All threads timed polls/s | All threads runs/s |\n|---|---|---|---|---|---|---|---|")
wake = {}
for label, title in [("planned", "Reminder planned"), ("idle", "Nothing planned")]:
    if label not in idle:
        md.append(f"| {title} | n/a |||||||")
        continue
    d = idle[label]
    r0, r1 = runs(f"runs_{label}_0.txt"), runs(f"runs_{label}_1.txt")
    gui_runs = (r1.get(d["pid"], ("", 0))[1] - r0.get(d["pid"], ("", 0))[1]) / d["secs"]
    all_runs = sum(r1[t][1] - r0.get(t, ("", 0))[1] for t in r1) / d["secs"]
    gui_polls = polls.get(d["pid"], 0) / d["secs"] if polls else None
    tids = set(r0) | set(r1)
    all_polls = sum(polls.get(t, 0) for t in tids) / d["secs"] if polls else None
    wake[label] = gui_polls if gui_polls is not None else gui_runs
    f2 = lambda v: "n/a" if v is None else f"{v:.2f}"
    md.append(f"| {title} | {d['secs']:.0f} | {d['cpu'] * 1000:.0f} | {d['cpu'] / d['secs'] * 100:.2f} | "
              f"{f2(gui_polls)} | {gui_runs:.2f} | {f2(all_polls)} | {all_runs:.2f} |")
md.append("")
md.append("The design needs about 3 wake-ups a second with a reminder planned (`Timer1` twice, `Timer2` "
          "once) and about 1 with none (`Timer2`).\n")
if "planned" in wake:
    goals.append(("Wake-ups no more than 3 a second (reminder planned)", f"{wake['planned']:.2f}/s",
                  verdict(wake["planned"] <= 3.1)))
if "idle" in wake:
    goals.append(("About 1 wake-up a second (nothing planned; for reference)", f"{wake['idle']:.2f}/s",
                  verdict(wake["idle"] <= 1.1)))

# 4. Firing precision ------------------------------------------------------------------
maps = [tuple(float(x) for x in l.split()) for l in lines("maps.txt")]
onsets = [float(l) for l in lines("onsets.txt")]


def firings(name):
    """(number, planned, clicked, overlay delay, chime delay) of each reminder in the file."""
    rows = []
    for l in lines(name):
        i, planned, clicked = l.split()
        p, c = float(planned), float(clicked)
        ov = next((t for t, w, h in maps if t >= p - 1 and t < p + 5 and w >= 1280 and h >= 800), None)
        ch = next((t for t in onsets if t >= p - 1 and t < p + 5), None)
        rows.append((int(i), p, c, ov - p if ov else None, ch - p if ch else None))
    return rows


rows = firings("precision.txt")
busy = firings("precision_busy.txt")
md.append("## 4. Firing precision with the real clock\n")
md.append(f"{len(rows)} reminders, one after another, each planned through the GUI (time typed into the "
          "picker, text into the text box, a click on Start, as a user would with `xdotool`) for a "
          "second 3 s ahead and acknowledged with Enter, on the idle machine and then again with a "
          "busy loop on every core at the program's priority. Start was pressed at fractions of a second "
          "spread evenly over the second. Delays run from the start of the planned second: to the full-screen overlay "
          "being mapped (`tockly_bench_mapprobe watch`) and to the first chime sample on the "
          "PulseAudio null sink's monitor (`tockly_bench_chimeprobe`, blocks of 10 ms stamped on "
          "arrival less the stream latency the server reports).\n")
s_ov, med_ov = summary([r[3] * 1000 if r[3] is not None else None for r in rows])
s_ch, med_ch = summary([r[4] * 1000 if r[4] is not None else None for r in rows])
s_snd, _ = summary([(r[4] - r[3]) * 1000 if r[3] is not None and r[4] is not None else None for r in rows])
s_ov_b, med_ov_b = summary([r[3] * 1000 if r[3] is not None else None for r in busy])
s_ch_b, med_ch_b = summary([r[4] * 1000 if r[4] is not None else None for r in busy])
s_snd_b, _ = summary([(r[4] - r[3]) * 1000 if r[3] is not None and r[4] is not None else None for r in busy])
md.append("| | Idle, median (min–max), ms | Busy (a busy loop on every core), median (min–max), ms |\n|---|---|---|")
md.append(f"| Overlay mapped | {s_ov} | {s_ov_b} |")
md.append(f"| First chime sample | {s_ch} | {s_ch_b} |")
md.append(f"| First chime sample after the overlay | {s_snd} | {s_snd_b} |")
missing = [r[0] for r in rows if r[3] is None or r[4] is None]
late = [r[0] for r in rows if r[2] >= r[1]]
md.append("")
if missing or late:
    md.append(f"Not measured: reminders {missing} (no overlay or no chime seen); Start pressed too late "
              f"for its second: {late}.\n")
missing_b = [r[0] for r in busy if r[3] is None or r[4] is None]
late_b = [r[0] for r in busy if r[2] >= r[1]]
if missing_b or late_b:
    md.append(f"Busy, not measured: reminders {missing_b} (no overlay or no chime seen); Start pressed too "
              f"late for its second: {late_b}.\n")
md.append("<details><summary>Every reminder</summary>\n")
md.append("| # | Start pressed, s before the second | Overlay, ms | Chime, ms |\n|---|---|---|---|")
f0 = lambda v: "n/a" if v is None else f"{v * 1000:.0f}"
for label, table in (("", rows), ("busy ", busy)):
    for r in table:
        md.append(f"| {label}{r[0]} | {r[1] - r[2]:.3f} | {f0(r[3])} | {f0(r[4])} |")
md.append("\n</details>\n")
prss = dict(l.split() for l in lines("precision_rss.txt"))
if "before" in prss and "after" in prss:
    first = prss.get("0")
    md.append(f"Resident memory of the program in this part, with {len(rows)} real notifications and chimes: "
              f"{int(prss['before']) / 1024:.1f} MB before the first"
              + (f", {int(first) / 1024:.1f} MB once the first had closed" if first else "")
              + f", {int(prss['after']) / 1024:.1f} MB 3 s after the last.\n")
    if first:
        g = int(prss["after"]) - int(first)
        goals.append((f"Flat over {len(rows)} real notifications (after the first to after the last)",
                      f"{g:+d} KB", verdict(g <= 256)))
worst = max([r[3] for r in rows if r[3] is not None] + [r[4] for r in rows if r[4] is not None], default=None)
medboth = max([v for v in (med_ov, med_ch) if v is not None], default=None)
goals.append(("Every firing within 550 ms of its second", f"{worst * 1000:.0f} ms worst" if worst else "n/a",
              verdict(worst <= 0.55 and not missing if worst else None)))
goals.append(("Median firing under 300 ms", f"overlay {med_ov:.0f} ms, chime {med_ch:.0f} ms"
              if med_ov is not None and med_ch is not None else "n/a",
              verdict(medboth < 300 if medboth is not None else None)))
for label, med in (("idle", med_ch), ("busy", med_ch_b)):
    goals.append((f"The chime's first sample under 150 ms after its second, median ({label})",
                  f"{med:.0f} ms" if med is not None else "n/a",
                  verdict(med < 150 if med is not None else None)))

# 5. Size and build time ----------------------------------------------------------------
b = kv((lines("build.txt") or [""])[0])
md.append("## 5. Binary size and build time\n")
md.append("The program (`tockly` target: its libraries, generated assets and the executable) built "
          "from a clean build folder with `-j2` and the default build type, while nothing else of the "
          "benchmark ran.\n")
if b:
    mb = lambda v: f"{int(v) / 1048576:.2f} MB"
    md.append("| | |\n|---|---|")
    md.append(f"| Configure (cmake) | {b['configure_s']} s |")
    md.append(f"| Build, `-j2`, wall clock | {b['build_s']} s |")
    md.append(f"| Build, CPU time (user + system, all compiler processes) | {float(b['build_cpu_s']):.0f} s |")
    md.append(f"| `bin/tockly` as built (with debug information) | {mb(b['bytes'])} |")
    md.append(f"| Stripped | {mb(b['stripped'])} |")
    md.append(f"| text / data / bss | {int(b['text']):,} / {int(b['data']):,} / {int(b['bss']):,} bytes |")
    md.append("")

# 6. Typing into a long text -------------------------------------------------------------
def textbox(name):
    """Medians by measure, in ms, and whether the text stayed whole."""
    medians, kept = {}, None
    for l in lines(name):
        m = re.match(r"^(.*?)\s+median ([\d.]+) ms$", l)
        if m:
            medians[m.group(1).strip()] = float(m.group(2))
        elif l.startswith("text kept:"):
            kept = l.split(":", 1)[1].strip() == "yes"
        elif l.startswith("setText "):
            medians["setText (once)"] = num(l.split()[1])
    return medians, kept


box, box_kept = textbox("textbox.txt")
if box:
    md.append("## 6. Typing into a text of a megabyte (for information)\n")
    md.append("`tockly_bench_textbox` on the same desktop: the main window with 1 000 000 characters in its "
              "text box, Qt's own line edit (words of a few letters). Each measure is timed from the change "
              "to the end of the window's repaint: a state change of the window, a question a screen reader "
              "asks, and a key typed (a letter at the end, a letter in the middle, Backspace in the middle; "
              "the cursor is put in place and the window repainted before the clock starts); 3 rounds each. "
              "No goal rests on these figures: they say what Qt's line edit costs with a text of that "
              "length.\n")
    md.append("| Median, ms | Qt's line edit |\n|---|---|")
    for k in box:
        f = lambda d: "n/a" if d.get(k) is None else (f"{d[k]:.3f}" if d[k] < 0.1 else f"{d[k]:.2f}")
        label = "characterRect " + k.strip() if k.strip().startswith("after") else k.strip()
        md.append(f"| {label} | {f(box)} |")
    md.append(f"| text kept whole after the keys | {'n/a' if box_kept is None else ('yes' if box_kept else 'no')} |")
    md.append("")
    err = lines("textbox.err")
    err = [l for l in err if "XDG_RUNTIME_DIR" not in l and "propagateSizeHints" not in l]
    if err:
        md.append("The bench reported:\n\n```\n" + "\n".join(err[:8]) + "\n```\n")

# Goals ------------------------------------------------------------------------------------
md.insert(md.index("## 1. Start-up: process start to the first window\n"),
          "## Goals\n\n| Goal | Measured | |\n|---|---|---|\n"
          + "\n".join(f"| {g} | {m} | {v} |" for g, m, v in goals) + "\n")

with open(out, "w") as f:
    f.write("\n".join(md).rstrip() + "\n")
