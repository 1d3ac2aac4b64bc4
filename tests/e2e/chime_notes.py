#!/usr/bin/env python3
"""Which of 880 and 659 Hz sounds in a recording (16-bit mono WAV), 10 ms at a time.

As a program, prints the runs of at least 30 ms as NOTE@START:LENGTH in seconds (A for
880 Hz, E for 659 Hz), e.g. "A@0.52:0.25 E@0.77:0.23 A@1.00:0.34"; given a number of
chimes as well, checks that the recording holds that many whole chimes and nothing else
(exit code 1 and the reason if not); with --whole first, each chime's start and "whole"
or what is wrong with it, a drop or a click inside a note included (see chimes()). As a module,
analyse(path) gives the runs [note, first frame, frames] ('.' for neither) and the level
of 880 Hz in every frame. A recorder stopped by a signal may leave the WAV header short:
the samples are read up to the end of the file."""
import math
import struct
import sys


def samples(path):
    raw = open(path, 'rb').read()
    rate = struct.unpack('<I', raw[24:28])[0]
    raw = raw[raw.find(b'data') + 8:]
    n = len(raw) // 2
    return rate, [v / 32768 for v in struct.unpack('<%dh' % n, raw[:2 * n])]


def analyse(path):
    rate, x = samples(path)
    n = len(x)
    step = rate // 100

    def level(f, a):
        re = im = ws = 0
        for j in range(step):
            h = 0.5 - 0.5 * math.cos(2 * math.pi * j / (step - 1))
            re += x[a + j] * h * math.cos(2 * math.pi * f * j / rate)
            im -= x[a + j] * h * math.sin(2 * math.pi * f * j / rate)
            ws += h
        return 2 * math.hypot(re, im) / ws

    runs, frames = [], []
    for a in range(0, n - step, step):
        hi, lo = level(880, a), level(659.255, a)
        frames.append(hi)
        s = 'A' if hi > lo and hi > 0.006 else 'E' if lo > 0.006 else '.'
        if runs and runs[-1][0] == s:
            runs[-1][2] += 1
        else:
            runs.append([s, len(frames) - 1, 1])
    return runs, frames


def notes(runs):
    return [r for r in runs if r[0] != '.' and r[2] >= 3]


def check_whole(runs, frames, chimes):
    """Raises AssertionError unless the runs are that many whole chimes, one after another."""
    found = notes(runs)
    assert [s for s, _, _ in found] == list('AEA') * chimes, '%d chimes of A5 E5 A5 expected' % chimes
    for k in range(0, 3 * chimes, 3):
        a, e, a2 = found[k:k + 3]
        assert abs(a[2] - 25) <= 3 and abs(e[2] - 23) <= 3, 'note lengths'
        assert e[1] == a[1] + a[2] and a2[1] == e[1] + e[2], 'gap between notes'
        # The third note: held, then faded to silence about 0.33 s after its onset.
        assert 30 <= a2[2] <= 36, 'third note cut short or too long: %d ms' % (a2[2] * 10)
        held, halfway = frames[a2[1] + 20], frames[a2[1] + 28]
        assert 0.1 < held < 0.25, 'third note level %.3f' % held
        assert 0.3 < halfway / held < 0.8, 'no fade: %.2f' % (halfway / held)
    return found



def chimes(path):
    """The chimes in a recording, each checked whole: a list of (start in seconds, faults),
    faults empty for a whole chime. A chime is A5 E5 A5 with the notes' lengths (0.25, 0.23,
    and the third held to 0.72 s, then faded); a fault is a note missing, cut or apart from
    the next, a drop of the level within a note (a silence of a few milliseconds), or a
    click (a step in the wave, which a tone of these pitches never makes)."""
    rate, x = samples(path)
    runs, _ = analyse(path)
    found, pending = [], notes(runs)
    while pending:
        if [r[0] for r in pending[:3]] != list('AEA'):
            found.append((pending[0][1] / 100, ['%s@%.2f:%.2f out of place' % (pending[0][0], pending[0][1] / 100,
                                                                                pending[0][2] / 100)]))
            pending = pending[1:]
            continue
        a, e, a2 = pending[:3]
        pending = pending[3:]
        faults = []
        if abs(a[2] - 25) > 3 or abs(e[2] - 23) > 3 or not 30 <= a2[2] <= 36:
            faults.append('note lengths %.2f %.2f %.2f s' % (a[2] / 100, e[2] / 100, a2[2] / 100))
        if e[1] != a[1] + a[2] or a2[1] != e[1] + e[2]:
            faults.append('a gap between notes')
        step = rate // 100
        # Level, 2 ms at a time, within each note (its first and last 20 ms left out: onset
        # and hand-over): never below a fifth of the note's middle level.
        window = rate // 500
        for name, first, frames in (('first', a[1], a[2]), ('second', e[1], e[2]), ('third', a2[1], 24)):
            lo, hi = (first + 2) * step, (first + frames - 2) * step
            levels = [math.sqrt(sum(v * v for v in x[i:i + window]) / window) for i in range(lo, hi - window, window)]
            if not levels:
                continue
            middle = sorted(levels)[len(levels) // 2]
            low = min(range(len(levels)), key=lambda k: levels[k])
            if levels[low] < middle / 5:
                faults.append('the %s note drops to %.0f %% at %.3f s' % (name, 100 * levels[low] / middle,
                                                                           (lo + low * window) / rate))
        # Steps: the wave's second difference against the loudest sample near it. A tone of
        # 880 Hz with its partials up to 3.5 kHz bends by at most about a tenth of its height
        # from one sample to the next at 44.1 kHz; a click is a step of about its height.
        lo, hi = a[1] * step, (a2[1] + 24) * step
        near = rate // 100
        for i in range(lo + 2, hi):
            bend = abs(x[i] - 2 * x[i - 1] + x[i - 2])
            if bend > 0.05:
                peak = max(abs(v) for v in x[max(lo, i - near):i + near])
                if bend > 0.4 * peak:
                    faults.append('a click at %.3f s' % (i / rate))
                    break
        found.append((a[1] / 100, faults))
    return found


if __name__ == '__main__':
    if sys.argv[1] == '--whole':
        for start, faults in chimes(sys.argv[2]):
            print('%.2f %s' % (start, '; '.join(faults) or 'whole'))
        sys.exit(0)
    runs, frames = analyse(sys.argv[1])
    print(' '.join('%s@%.2f:%.2f' % (s, a / 100, l / 100) for s, a, l in notes(runs)))
    if len(sys.argv) > 2:
        try:
            check_whole(runs, frames, int(sys.argv[2]))
        except AssertionError as e:
            print(e)
            sys.exit(1)
