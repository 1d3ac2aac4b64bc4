#include "Chime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace chime {

namespace {

double fromDb(double db) { return std::pow(10.0, db / 20.0); }

struct Note {
    double start, end, freq, levelStartDb, levelEndDb;
};

} // namespace

std::vector<std::int16_t> samples()
{
    const Note notes[] = {
        {0.0, 0.252, 880.0, -9.5, -10.7},
        {0.252, 0.482, 659.255, -14.0, -14.0},
        {0.482, kSampleCount / double(kSampleRate), 880.0, -14.6, -15.5},
    };
    std::vector<std::int16_t> out(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i) {
        const double t = i / double(kSampleRate);
        double v = 0;
        for (const Note& n : notes) {
            if (t < n.start || t >= n.end)
                continue;
            const double u = (t - n.start) / (n.end - n.start);
            const double a = fromDb(n.levelStartDb + (n.levelEndDb - n.levelStartDb) * u);
            const double tt = t - n.start;
            const double w = 2 * std::numbers::pi * n.freq * tt;
            v += a * (std::sin(w) + fromDb(-1.5 - 3.5 * u) * std::sin(2 * w) +
                      fromDb(-17 - 13 * u) * std::sin(4 * w));
        }
        if (t > 0.72)
            v *= std::max(0.0, 1.0 - (t - 0.72) / 0.09);
        out[i] = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return out;
}

std::vector<char> waveImage()
{
    const std::vector<std::int16_t> s = samples();
    const std::uint32_t dataSize = std::uint32_t(s.size() * 2);
    std::vector<char> out;
    auto put = [&out](const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        out.insert(out.end(), c, c + n);
    };
    auto put32 = [&put](std::uint32_t v) {
        unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        put(b, 4);
    };
    auto put16 = [&put](std::uint16_t v) {
        unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        put(b, 2);
    };
    put("RIFF", 4);
    put32(36 + dataSize);
    put("WAVE", 4);
    put("fmt ", 4);
    put32(16);
    put16(1);
    put16(1);
    put32(kSampleRate);
    put32(kSampleRate * 2);
    put16(2);
    put16(16);
    put("data", 4);
    put32(dataSize);
    for (std::int16_t v : s)
        put16(std::uint16_t(v));
    return out;
}

} // namespace chime
