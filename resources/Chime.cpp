#include "Chime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace chime {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = kSampleRate;

double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// A level that moves evenly in dB, given by its values at two moments; it carries on at
// the same rate before and after them.
struct Glide {
    double startDb, endDb;
    double at(double t, double from, double to) const {
        return fromDb(startDb + (endDb - startDb) * (t - from) / (to - from));
    }
};

// The levels of a note are those heard once its strike has settled and just before it
// lets go.
constexpr double kSettled = 0.035;
constexpr double kBeforeEnd = 0.015;

// One struck note: the fundamental with its 2nd and 4th partials, each decaying on its
// own, under a strike envelope that rises to an overshoot and settles within a few
// milliseconds. The partials are in phase at the strike's peak, which gives the bright
// onset of a struck chime bar.
struct Note {
    double freq;
    int start, end;    // samples; the note sounds from start and stops at end
    int levelEnd;      // where the partial glides reach their end values
    int attack;        // samples from the onset to the strike's peak
    double overshoot;  // extra level at the peak, relative to the settled level
    double settleMs;   // time constant of the overshoot's decay
    double sign;       // polarity of the strike
    Glide partial[3];  // harmonics 1, 2 and 4, in dBFS
    Glide lingerAfter; // the 2nd partial, faintly, under the next note, up to lingerEnd
    int lingerEnd;
    bool lingerStops; // let go at lingerEnd, or ring on into the final fade
};

constexpr int kHarmonics[3] = {1, 2, 4};

// Note boundaries and the final fade, in samples.
constexpr int kNote2 = 6048;     // 0.252 s
constexpr int kNote3 = 11568;    // 0.482 s
constexpr int kFadeFrom = 17280; // 0.720 s
constexpr int kFadeTo = 19440;   // 0.810 s

// A note lets go of its fundamental and 4th partial over this many samples, and its 2nd
// partial steps down to the lingering level over as many again: short enough for the
// next note to take over at once, long enough not to click.
constexpr int kRelease = 48;

const Note kNotes[3] = {
    {880.0,
     0,
     kNote2,
     kNote2,
     355,
     0.175,
     6.0,
     -1.0,
     {{-9.5, -10.7}, {-11.0, -15.3}, {-26.5, -40.7}},
     {-25.0, -30.0},
     kNote3,
     true},
    {659.255,
     kNote2,
     kNote3,
     kNote3,
     120,
     0.836,
     6.0,
     1.0,
     {{-14.0, -14.0}, {-15.5, -19.5}, {-29.0, -41.0}},
     {-25.0, -30.0},
     kFadeFrom,
     false},
    {880.0,
     kNote3,
     kSampleCount,
     kFadeFrom,
     72,
     0.667,
     6.0,
     -1.0,
     {{-14.6, -15.5}, {-16.0, -21.1}, {-33.6, -45.5}},
     {-25.0, -30.0},
     kFadeFrom,
     false},
};

// Linear ramp 1 -> 0 over [from, from + length].
double release(int i, int from, int length) {
    return std::clamp(1.0 - double(i - from) / length, 0.0, 1.0);
}

double noteSample(const Note& n, int i) {
    if (i < n.start)
        return 0;
    const int peak = n.start + n.attack;

    // Strike: a smooth rise to the peak, then the overshoot dies away. The first note
    // sets out from a whisper (its first samples about -170) rather than from nothing.
    double strike;
    if (i < peak) {
        const double floor = n.start == 0 ? 0.0063 : 0.0;
        const double s = std::sin(0.5 * kPi * (i - n.start) / n.attack);
        strike = (floor + (1 - floor) * s * s) * (1 + n.overshoot);
    } else {
        strike = 1 + n.overshoot * std::exp(-(i - peak) / kRate * 1000.0 / n.settleMs);
    }

    const double from = n.start / kRate + kSettled, to = n.levelEnd / kRate - kBeforeEnd;
    const double now = i / kRate;
    const double phase = 2 * kPi * n.freq * (i - peak) / kRate;
    double v = 0;
    for (int k = 0; k < 3; ++k) {
        double level = n.partial[k].at(now, from, to);
        if (i >= n.end) {
            if (k != 1) {
                level *= release(i, n.end, kRelease);
            } else {
                // The 2nd partial keeps ringing faintly under the next note.
                const double ringing = n.lingerAfter.at(now, n.end / kRate + kSettled,
                                                        n.lingerEnd / kRate - kBeforeEnd);
                const double u = std::clamp(double(i - n.end) / kRelease, 0.0, 1.0);
                level = level * (1 - u) + ringing * u;
                if (n.lingerStops && i >= n.lingerEnd)
                    level *= release(i, n.lingerEnd, kRelease);
            }
        }
        if (level > 0)
            v += level * std::cos(kHarmonics[k] * phase);
    }
    return n.sign * strike * v;
}

} // namespace

std::vector<std::int16_t> samples() {
    std::vector<std::int16_t> out(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i) {
        double v = 0;
        for (const Note& n : kNotes)
            v += noteSample(n, i);
        v *= std::clamp(1.0 - double(i - kFadeFrom) / (kFadeTo - kFadeFrom), 0.0, 1.0);
        out[i] = std::int16_t(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
    }
    return out;
}

std::vector<char> waveImage() {
    const std::vector<std::int16_t> s = samples();
    const std::uint32_t dataSize = std::uint32_t(s.size() * 2);
    // Filled in place: the image's size is known, and growing a vector by inserts makes
    // GCC 12 at -O3 warn of an overflow that can't happen.
    std::vector<char> out(44 + dataSize);
    std::size_t at = 0;
    auto bytes = [&](const char* p, std::size_t n) {
        std::copy_n(p, n, out.begin() + std::ptrdiff_t(at));
        at += n;
    };
    auto le = [&](std::uint32_t v, int n) {
        for (int b = 0; b < n; ++b)
            out[at++] = char(std::uint8_t(v >> (8 * b)));
    };
    bytes("RIFF", 4);
    le(36 + dataSize, 4); // everything after this field
    bytes("WAVE", 4);
    bytes("fmt ", 4);
    le(16, 4);
    le(1, 2); // PCM
    le(1, 2); // mono
    le(kSampleRate, 4);
    le(kSampleRate * 2, 4);
    le(2, 2);
    le(16, 2);
    bytes("data", 4);
    le(dataSize, 4);
    for (std::int16_t v : s)
        le(std::uint16_t(v), 2);
    return out;
}

} // namespace chime
