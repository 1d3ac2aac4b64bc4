// Windows: the system's player takes the WAVE image in place (SND_MEMORY), returns at once
// (SND_ASYNC) and refuses a request while a sound of the program still plays (SND_NOSTOP).

#include "platform/sound/SoundOutputs.h"

#include <QElapsedTimer>
#include <QTimer>

#include <windows.h>

#include <mmsystem.h>

namespace platform {

namespace {

// The player starts its stream with little of the sound ahead of the output. Windows
// coming up over the whole screen at that moment (the darkening and the box the chime
// comes with) broke the first note with a silence or a click in 2 to 3 chimes of 10
// under Wine, a bare PlaySoundW beside a plain full-screen window as much as ours; asked
// this long after them, 15 reminders of 15 had their chime whole, one of the runs on a
// busy machine. A sound asked for on its own is handed on at once.
constexpr int kSettleMs = 250;

class PlaySoundOutput : public SoundOutput {
public:
    PlaySoundOutput()
    {
        m_settle.setSingleShot(true);
        QObject::connect(&m_settle, &QTimer::timeout, &m_settle, [this] { play(); });
    }

    bool start(const Wave& wave, SoundMoment moment) override {
        if (waveOutGetNumDevs() == 0)
            return false;
        // The player reads the image while it plays: it is kept until the next sound.
        // The program's own chime lies in its mapped module, where it stays anyway.
        m_image = wave.image;
        m_lengthMs = wave.durationMs();
        m_started.invalidate();
        if (moment == SoundMoment::WithFullScreenWindows) {
            m_settle.start(kSettleMs);
            return true;
        }
        return play();
    }

    // Until the sound, asked later than the program asked for it, has played out.
    bool playing() const override {
        return m_settle.isActive() || (m_started.isValid() && m_started.elapsed() < m_lengthMs);
    }

private:
    bool play() {
        if (!PlaySoundW(reinterpret_cast<LPCWSTR>(m_image.constData()), nullptr, SND_ASYNC | SND_MEMORY | SND_NOSTOP))
            return false;
        m_started.start();
        return true;
    }

    QTimer m_settle;
    QByteArray m_image;
    qint64 m_lengthMs = 0;
    QElapsedTimer m_started;
};

} // namespace

SoundOutput& defaultSoundOutput() {
    static PlaySoundOutput device;
    return device;
}

} // namespace platform
