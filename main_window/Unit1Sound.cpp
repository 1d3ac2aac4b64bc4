// The sound notice.

#include "Unit1.h"

#include "platform/dialogs/Exception.h"
#include "platform/resources/Resources.h"
#include "platform/sound/SoundPlayer.h"

bool TForm1::play_audio_notice(platform::SoundMoment moment) {
    // The image is released on every way out; the player keeps what it needs of it for as
    // long as the sound plays.
    const std::optional<QByteArray> wave =
        platform::findResource(QStringLiteral("WAVE"), QStringLiteral("WAV_TRIPLE_BEEP"));
    if (!wave)
        throw platform::Exception(QStringLiteral("Musical file for notices is not found"));
    // Whether it plays (or is dropped because the last chime still sounds) is not our
    // concern here.
    platform::SoundPlayer::playWave(*wave, moment);
    return true;
}

void TForm1::label_test_play_soundClick(QObject*) {
    play_audio_notice();
}
