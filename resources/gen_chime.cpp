// Synthesises the notice chime: three notes, A5, E5, A5, as a 24000 Hz mono 16-bit
// WAVE image. Usage: gen_chime OUTPUT.wav

#include "Chime.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_chime OUTPUT.wav\n");
        return 2;
    }
    const std::vector<char> wav = chime::waveImage();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f)
        return 1;
    const bool ok = std::fwrite(wav.data(), 1, wav.size(), f) == wav.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
