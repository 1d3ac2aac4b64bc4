#include "SoundPlayer.h"

#include <QStringList>
#include <QtEndian>
#include <chrono>

#if TOCKLY_PULSE
// Only the library's types and declarations: the library itself is loaded with the first
// sound, so a program that never sounds never loads it.
#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <pulse/simple.h>
#include <thread>
#else
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>
#endif

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

quint32 le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}
quint16 le16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}

#if !TOCKLY_PULSE
// Silence played after the sound: the audio system may end a stream a little before
// its last samples have been heard, so what it drops is silence rather than the fade.
constexpr qint64 kTrailingSilenceMs = 800;
// How long a finished stream is kept beyond its own length before it is let go, for the
// server's buffer to play out.
constexpr qint64 kPlayOutMs = 700;

// One sound on its way through an audio sink. It owns its samples for as long as the
// sink may read them and lets itself go once the stream has played out or failed.
class Playback : public QObject {
public:
    Playback(const QAudioDevice& device, const QAudioFormat& format, const Wave& wave) {
        const qint64 silenceBytes = format.bytesForDuration(kTrailingSilenceMs * 1000);
        m_data = wave.samples;
        m_data.append(
            QByteArray(silenceBytes, format.sampleFormat() == QAudioFormat::UInt8 ? '\x80' : '\0'));
        m_buffer.setData(m_data);
        m_buffer.open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(device, format, this);
        // The whole sound goes to the server at once: a busy GUI thread can then never
        // starve the stream in the middle of the sound.
        m_sink->setBufferSize(m_data.size());
        m_sink->start(&m_buffer);
        if (failed())
            return;
        connect(m_sink, &QAudioSink::stateChanged, this, &Playback::settle);
        const qint64 lengthMs = format.durationForBytes(m_data.size()) / 1000;
        QTimer::singleShot(lengthMs + kPlayOutMs, this, [this] {
            m_timeUp = true;
            settle();
            // A sink that still reports playing one more play-out period later has long
            // been heard to the end: let it go rather than keep its buffers for good.
            QTimer::singleShot(kPlayOutMs, this, [this] {
                disconnect(m_sink, nullptr, this, nullptr);
                m_sink->stop();
                deleteLater();
            });
        });
    }

    bool failed() const {
        return m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError;
    }

private:
    // Stopping a sink drops what the server has not played yet, so a stream is only let
    // go once all of it has had time to be heard, or when it has broken down.
    void settle() {
        const QAudio::State state = m_sink->state();
        if (state == QAudio::StoppedState || (m_timeUp && state != QAudio::ActiveState)) {
            disconnect(m_sink, nullptr, this, nullptr);
            deleteLater();
        }
    }

    QByteArray m_data;
    QBuffer m_buffer;
    QAudioSink* m_sink = nullptr;
    bool m_timeUp = false;
};
#endif

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
bool socketAnswers(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, name.constData(), name.size());
    // Never blocks: a server whose queue of new connections is full is as good as gone.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        || errno == EINPROGRESS;
    ::close(fd);
    return answered;
}

// Whether a sound server answers on its socket ($PULSE_SERVER's, else the user's or the
// system's); a server on the network is taken to answer.
bool serverAnswers() {
    QStringList sockets;
    const QString configured = qEnvironmentVariable("PULSE_SERVER");
    if (!configured.isEmpty()) {
        for (QString server : configured.split(u' ', Qt::SkipEmptyParts)) {
            if (server.startsWith(u'{')) // "{machine id}address"
                server = server.mid(server.indexOf(u'}') + 1);
            if (server.startsWith(QLatin1String("unix:")))
                server = server.mid(5);
            if (!server.startsWith(u'/'))
                return true; // a network server: left to the sound library
            sockets << server;
        }
    } else {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            sockets << runtime + QLatin1String("/pulse/native");
        sockets << QStringLiteral("/run/pulse/native") << QStringLiteral("/var/run/pulse/native");
    }
    for (const QString& socket : sockets)
        if (socketAnswers(socket))
            return true;
    return false;
}
#endif

#if TOCKLY_PULSE
// The few calls of libpulse-simple the chime needs, looked up when the first sound is
// played (on the sound's own thread); null when the library is not installed.
struct PulseSimple {
    decltype(&::pa_simple_new) open = nullptr;
    decltype(&::pa_simple_write) write = nullptr;
    decltype(&::pa_simple_drain) drain = nullptr;
    decltype(&::pa_simple_free) free = nullptr;
};

const PulseSimple* pulseSimple() {
    static std::once_flag once;
    static PulseSimple library;
    static bool loaded = false;
    std::call_once(once, [] {
        // Kept for the life of the process: sounds may still be playing at its end.
        void* handle = ::dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        library.open = reinterpret_cast<decltype(library.open)>(::dlsym(handle, "pa_simple_new"));
        library.write = reinterpret_cast<decltype(library.write)>(::dlsym(handle, "pa_simple_write"));
        library.drain = reinterpret_cast<decltype(library.drain)>(::dlsym(handle, "pa_simple_drain"));
        library.free = reinterpret_cast<decltype(library.free)>(::dlsym(handle, "pa_simple_free"));
        loaded = library.open && library.write && library.drain && library.free;
    });
    return loaded ? &library : nullptr;
}

// A server that has not taken a sound this long after it was asked for is taken to be
// hung: the sound is dropped rather than heard late.
constexpr auto kAnswerWithin = std::chrono::milliseconds(1500);

// A sound still waiting for the server to take it: while one waits, the server is not
// answering, and further sounds are dropped rather than queued up behind it.
std::atomic<bool> g_waitingForServer{false};

// Every sound is a connection of its own to the sound server, made when it is asked for:
// a server that came up, or came back after a restart, since the last sound is simply
// used. Connecting, handing the samples over and playing them out all happen on a
// thread of the sound's own, so a server that hangs never holds up the GUI thread.
class PulseOutput : public SoundOutput {
public:
    bool start(const Wave& wave) override {
        pa_sample_spec layout{};
        switch (wave.format.bitsPerSample) {
        case 8: layout.format = PA_SAMPLE_U8; break;
        case 16: layout.format = PA_SAMPLE_S16LE; break;
        case 32: layout.format = PA_SAMPLE_S32LE; break;
        default: return false;
        }
        layout.rate = uint32_t(wave.format.sampleRate);
        layout.channels = uint8_t(wave.format.channels);
        if (g_waitingForServer.exchange(true))
            return false;
        // Checked first so that a missing server is not started on the user's behalf;
        // the check itself never waits.
        if (!serverAnswers()) {
            g_waitingForServer = false;
            return false;
        }
        const auto asked = std::chrono::steady_clock::now();
        std::thread([layout, samples = wave.samples, asked] {
            play(layout, samples, asked);
        }).detach();
        return true;
    }

private:
    static void play(pa_sample_spec layout, const QByteArray& samples,
                     std::chrono::steady_clock::time_point asked) {
        const PulseSimple* pulse = pulseSimple();
        if (!pulse) {
            g_waitingForServer = false;
            return;
        }
        // The whole sound fits the server's buffer: once written, the server holds all
        // of it, and nothing can run dry in the middle of the sound.
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = uint32_t(samples.size());
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = uint32_t(-1);
        buffer.fragsize = uint32_t(-1);
        pa_simple* stream = pulse->open(nullptr, "Tockly", PA_STREAM_PLAYBACK, nullptr, "Reminder", &layout,
                                        nullptr, &buffer, nullptr);
        const bool late = std::chrono::steady_clock::now() - asked > kAnswerWithin;
        g_waitingForServer = false;
        if (!stream)
            return;
        if (!late && pulse->write(stream, samples.constData(), size_t(samples.size()), nullptr) == 0)
            pulse->drain(stream, nullptr);
        pulse->free(stream);
    }
};
#else
// Qt's sound server connection, once it has failed to connect, never tries again for
// the life of the process; so audio is not touched before a server answers, and a
// server that comes up after start-up is still used. Once a server has answered, Qt
// looks after the connection itself.
bool soundServerAnswers() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    static bool answered = false;
    return answered || (answered = serverAnswers());
#else
    return true;
#endif
}

// The default audio output, looked up anew for every sound: a server that comes up (or
// a device plugged in) after start-up is used from then on.
class DeviceOutput : public SoundOutput {
public:
    bool start(const Wave& wave) override {
        if (!soundServerAnswers())
            return false;
        QAudioFormat format;
        format.setSampleRate(wave.format.sampleRate);
        format.setChannelCount(wave.format.channels);
        format.setSampleFormat(wave.format.bitsPerSample == 8    ? QAudioFormat::UInt8
                               : wave.format.bitsPerSample == 16 ? QAudioFormat::Int16
                                                                 : QAudioFormat::Int32);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format))
            return false;
        auto* playback = new Playback(device, format, wave);
        if (playback->failed()) {
            delete playback;
            return false;
        }
        return true;
    }
};

#endif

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
#if TOCKLY_PULSE
    static PulseOutput device;
#else
    static DeviceOutput device;
#endif
    return g_output ? *g_output : device;
}

} // namespace

qint64 Wave::durationMs() const {
    const int frame = format.bytesPerFrame();
    if (frame <= 0 || format.sampleRate <= 0)
        return 0;
    const qint64 frames = samples.size() / frame;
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
            const int rate = int(le32(chunk + 12));
            const int bits = le16(chunk + 22);
            if (channels < 1 || rate < 1 || (bits != 8 && bits != 16 && bits != 32))
                return std::nullopt;
            format = WaveFormat{rate, channels, bits};
        } else if (qstrncmp(chunk, "data", 4) == 0) {
            if (!format)
                return std::nullopt;
            const qint64 whole = length - length % format->bytesPerFrame();
            return Wave{*format, image.mid(body, whole)};
        }
        at = body + length + (length & 1); // chunks are word-aligned
    }
    return std::nullopt;
}

bool SoundPlayer::playWave(const QByteArray& image) {
    if (sounding())
        return false;
    const std::optional<Wave> wave = parseWave(image);
    if (!wave || wave->samples.isEmpty())
        return false;
    const qint64 now = nowMs();
    if (!output().start(*wave))
        return false;
    g_startedAt = now;
    g_lengthMs = wave->durationMs();
    return true;
}

bool SoundPlayer::sounding() {
    return g_startedAt && nowMs() - *g_startedAt < g_lengthMs;
}

void SoundPlayer::setOutputForTest(SoundOutput* output) {
    g_output = output;
    g_startedAt.reset();
}

void SoundPlayer::setTimeSourceForTest(std::function<qint64()> msecs) {
    g_time = std::move(msecs);
    g_startedAt.reset();
}

} // namespace platform
