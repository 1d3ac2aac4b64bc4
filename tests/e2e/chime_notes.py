#!/usr/bin/env python3
"""Which of 880 and 659 Hz sounds in a recording (16-bit mono WAV), 10 ms at a time.

As a program, prints the runs of at least 30 ms as NOTE@START:LENGTH in seconds (A for
880 Hz, E for 659 Hz), e.g. "A@0.52:0.25 E@0.77:0.23 A@1.00:0.34"; given a number of
chimes as well, checks that the recording holds that many whole chimes and nothing else
(exit code 1 and the reason if not). As a module, analyse(path) gives the runs [note,
first frame, frames] ('.' for neither) and the level of 880 Hz in every frame. A recorder stopped by a signal may leave the WAV header short:
the samples are read up to the end of the file."""
import math
import struct
import sys


def analyse(path):
    raw = open(path, 'rb').read()
    rate = struct.unpack('<I', raw[24:28])[0]
    raw = raw[raw.find(b'data') + 8:]
    n = len(raw) // 2
    x = [v / 32768 for v in struct.unpack('<%dh' % n, raw[:2 * n])]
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


if __name__ == '__main__':
    runs, frames = analyse(sys.argv[1])
    print(' '.join('%s@%.2f:%.2f' % (s, a / 100, l / 100) for s, a, l in notes(runs)))
    if len(sys.argv) > 2:
        try:
            check_whole(runs, frames, int(sys.argv[2]))
        except AssertionError as e:
            print(e)
            sys.exit(1)
