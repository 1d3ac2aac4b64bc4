// Windows: the system's player takes the WAVE image in place (SND_MEMORY), returns at once
// (SND_ASYNC) and refuses a request while a sound of the program still plays (SND_NOSTOP).

#include "platform/sound/SoundOutputs.h"

#include <windows.h>

#include <mmsystem.h>

namespace platform {

namespace {

class PlaySoundOutput : public SoundOutput {
public:
    bool start(const Wave& wave) override {
        // The player reads the image while it plays: it is kept until the next sound.
        // The program's own chime lies in its mapped module, where it stays anyway.
        const QByteArray image = wave.image;
        if (!PlaySoundW(reinterpret_cast<LPCWSTR>(image.constData()), nullptr, SND_ASYNC | SND_MEMORY | SND_NOSTOP))
            return false;
        m_playing = image;
        return true;
    }

private:
    QByteArray m_playing;
};

} // namespace

SoundOutput& defaultSoundOutput() {
    static PlaySoundOutput device;
    return device;
}

} // namespace platform
