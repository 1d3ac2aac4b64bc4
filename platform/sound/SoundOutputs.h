#pragma once
// The audio output the build chose for this platform (PulseOutput.cpp or Win32Output.cpp).

#include "platform/sound/SoundPlayer.h"

namespace platform {

SoundOutput& defaultSoundOutput();

} // namespace platform
