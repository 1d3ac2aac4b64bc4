// Qt's audio output, where libpulse-simple's headers were not at hand at build time.

#include "platform/sound/SoundOutputs.h"
#include "platform/sound/SoundServerUnix.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>

namespace platform {

namespace {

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

// Qt's sound server connection, once it has failed to connect, never tries again for
// the life of the process; so audio is not touched before a server answers, and a
// server that comes up after start-up is still used. Once a server has answered, Qt
// looks after the connection itself.
bool soundServerAnswers() {
    static bool answered = false;
    return answered || (answered = serverAnswers());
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

} // namespace

SoundOutput& defaultSoundOutput() {
    static DeviceOutput device;
    return device;
}

} // namespace platform
