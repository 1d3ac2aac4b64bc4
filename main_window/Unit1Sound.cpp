// The sound notice.

#include "Unit1.h"

bool TForm1::play_audio_notice()
{
    return true;
}

void TForm1::label_test_play_soundClick(QObject*)
{
    play_audio_notice();
}
