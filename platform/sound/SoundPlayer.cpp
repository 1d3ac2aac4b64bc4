/*
 * Checks and unpacks a WAVE image, hands it to an output and remembers when the last accepted
 * sound began and how long it lasts. playWave asks sounding() first, then parseWave, then the
 * output's start, and records the start and length only after that succeeded. The record lies in
 * globals shared by all callers and has no lock, so it relies on calls from one thread.
 */
#include "SoundPlayer.h"

#include "platform/sound/SoundOutputs.h"

#include <QtEndian>
#include <chrono>

namespace platform {

namespace {

quint32 le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}
quint16 le16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}

SoundOutput* g_output = nullptr;
std::function<qint64()> g_time;
std::optional<qint64> g_startedAt;
qint64 g_lengthMs = 0;

qint64 nowMs() {
    if (g_time)
        return g_time();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SoundOutput& output() {
    return g_output ? *g_output : defaultSoundOutput();
}

} // namespace

qint64 Wave::durationMs() const {
    const int frame = format.bytesPerFrame();
    if (frame <= 0 || format.sampleRate <= 0)
        return 0;
    const qint64 frames = samples.size() / frame;
    // Rounded up, so a last part of a millisecond still counts: 100 frames at 11025 Hz last 9.07
    // ms and give 10.
    return (frames * 1000 + format.sampleRate - 1) / format.sampleRate;
}

std::optional<Wave> parseWave(const QByteArray& image) {
    const char* p = image.constData();
    const qint64 size = image.size();
    if (size < 12 || qstrncmp(p, "RIFF", 4) != 0 || qstrncmp(p + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<WaveFormat> format;
    for (qint64 at = 12; at + 8 <= size;) {
        const char* chunk = p + at;
        const qint64 length = le32(chunk + 4);
        const qint64 body = at + 8;
        if (length > size - body)
            return std::nullopt;
        if (qstrncmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || le16(chunk + 8) != 1) // integer PCM only
                return std::nullopt;
            const int channels = le16(chunk + 10);
            // A rate above the int range turns negative here and falls to the rate < 1 test below.
            const int rate = int(le32(chunk + 12));
            const int bits = le16(chunk + 22);
            if (channels < 1 || rate < 1 || (bits != 8 && bits != 16 && bits != 32))
                return std::nullopt;
            format = WaveFormat{rate, channels, bits};
        } else if (qstrncmp(chunk, "data", 4) == 0) {
            if (!format)
                return std::nullopt;
            // The fmt checks leave a frame of at least one byte, so the remainder is defined; 10
            // bytes of 4-byte frames are cut to 8.
            const qint64 whole = length - length % format->bytesPerFrame();
            return Wave{*format, image.mid(body, whole), image};
        }
        at = body + length + (length & 1); // chunks are word-aligned
    }
    return std::nullopt;
}

bool SoundPlayer::playWave(const QByteArray& image, SoundMoment moment) {
    if (sounding())
        return false;
    const std::optional<Wave> wave = parseWave(image);
    if (!wave || wave->samples.isEmpty())
        return false;
    const qint64 now = nowMs();
    if (!output().start(*wave, moment))
        return false;
    g_startedAt = now;
    g_lengthMs = wave->durationMs();
    return true;
}

bool SoundPlayer::sounding() {
    return (g_startedAt && nowMs() - *g_startedAt < g_lengthMs) || output().playing();
}

void SoundPlayer::setOutputForTest(SoundOutput* output) {
    g_output = output;
    g_startedAt.reset();
}

void SoundPlayer::setTimeSourceForTest(std::function<qint64()> msecs) {
    g_time = std::move(msecs);
    // A start taken from the old clock cannot be compared with the new one.
    g_startedAt.reset();
}

} // namespace platform
