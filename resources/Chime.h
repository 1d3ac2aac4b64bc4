#pragma once
// The notice chime, synthesised: three struck notes, A5, E5 and A5, 0.826 s in all, as
// 24000 Hz mono 16-bit PCM.

#include <cstdint>
#include <vector>

namespace chime {

constexpr int kSampleRate = 24000;
constexpr int kSampleCount = 19829;

std::vector<std::int16_t> samples();
// The whole RIFF/WAVE file image: 44-byte header and the samples.
std::vector<char> waveImage();

} // namespace chime
