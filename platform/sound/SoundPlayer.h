#pragma once
// Playback of a WAVE image held in memory, the way the program's one sound needs it: the
// call returns at once and the sound plays on by itself; a request made while a sound of
// the program is still sounding is dropped (not queued, not restarted); nothing cuts a
// sound short. Without a sound server, or with one that does not answer in time, there
// is simply no sound. Called on the GUI thread, which never waits for the sound server.

#include <QByteArray>
#include <functional>
#include <optional>

namespace platform {

// Integer PCM as a WAVE image gives it.
struct WaveFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0; // 8 (unsigned), 16 or 32 (signed)
    int bytesPerFrame() const { return channels * bitsPerSample / 8; }
};

// The PCM samples of a WAVE image and their format.
struct Wave {
    WaveFormat format;
    QByteArray samples; // shares the image's bytes
    QByteArray image;   // the whole WAVE image, for players that take it as it is
    qint64 durationMs() const;
};

// Reads a RIFF/WAVE image of 8-, 16- or 32-bit integer PCM; nothing when it is not one.
std::optional<Wave> parseWave(const QByteArray& image);

// When a sound is asked for: at a moment of its own (the Play sound link), or as windows
// come up over the whole screen (the chime of a notification). A platform whose player
// is upset by the latter may hand the sound on a little later.
enum class SoundMoment { Alone, WithFullScreenWindows };

// Where accepted sounds go.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Takes the sound over and returns at once, without waiting for the audio system;
    // false when it is plain that there is nothing to play it on.
    virtual bool start(const Wave& wave, SoundMoment moment) = 0;
    // Whether a sound it took is still to be heard, judged by when the audio system took
    // it: an output that hands sounds on later than they were asked for says so here.
    virtual bool playing() const { return false; }
};

class SoundPlayer {
public:
    // Starts the sound unless one the program started is still sounding; true when it
    // started. Never waits for the sound and never reports a failure.
    static bool playWave(const QByteArray& image, SoundMoment moment = SoundMoment::Alone);
    // Whether a sound the program started is still sounding, judged by its start and its
    // length, or by when the output handed it on where that was later, rather than by
    // what the audio system says.
    static bool sounding();

    // Seams for tests: where sounds go (nullptr: the default audio output) and the
    // monotonic time in milliseconds (empty: the system's).
    static void setOutputForTest(SoundOutput* output);
    static void setTimeSourceForTest(std::function<qint64()> msecs);
};

} // namespace platform
