// tockly-chime: plays one sound on the PulseAudio (or PipeWire) server for the program
// and ends (PulseOutput.cpp starts it). The sound library and its threads live here, in
// a process of their own, never in the program.
//
//   tockly-chime PROGRAM_PID RATE CHANNELS BITS ANSWER_BY PLAY_OUT
//
// Standard input: the samples (integer PCM: 8-bit unsigned, 16- or 32-bit signed,
// little-endian). Standard output: "y" once the server has taken the stream, then
// nothing. ANSWER_BY is a time of the system's monotonic clock in milliseconds: a server
// that has not taken the stream by then is given up on, and nothing is played. Once it
// has taken it, the helper ends when the server has played it out, or PLAY_OUT
// milliseconds after the sound's length, whichever comes first. The helper never
// outlives the program: it ends with it, or at once when the program is already gone.

#include <pulse/simple.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sys/prctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

long long monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool number(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0';
}

bool writeAll(int fd, const void* data, size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The whole of standard input; null when it can't be read.
char* readAll(size_t& size) {
    size_t capacity = 1 << 16;
    size = 0;
    char* data = static_cast<char*>(std::malloc(capacity));
    for (;;) {
        if (!data)
            return nullptr;
        const ssize_t n = ::read(0, data + size, capacity - size);
        if (n < 0) {
            std::free(data);
            return nullptr;
        }
        if (n == 0)
            return data;
        size += size_t(n);
        if (size == capacity) {
            capacity *= 2;
            char* grown = static_cast<char*>(std::realloc(data, capacity));
            if (!grown)
                std::free(data);
            data = grown;
        }
    }
}

// The helper ends (SIGALRM, at its default) that many milliseconds from now; false when
// that time has already passed.
bool endIn(long long ms) {
    if (ms <= 0)
        return false;
    itimerval timer{};
    timer.it_value.tv_sec = time_t(ms / 1000);
    timer.it_value.tv_usec = suseconds_t(ms % 1000 * 1000);
    return ::setitimer(ITIMER_REAL, &timer, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv) {
    // Ended with the program, whichever way it ends. It may have ended before this was
    // set: then the helper has a new parent, and goes at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    long long program = 0, rate = 0, channels = 0, bits = 0, answerBy = 0, playOut = 0;
    if (argc != 7 || !number(argv[1], program) || ::getppid() != pid_t(program))
        return 1;
    if (!number(argv[2], rate) || !number(argv[3], channels) || !number(argv[4], bits) ||
        !number(argv[5], answerBy) || !number(argv[6], playOut) || rate < 1 || channels < 1 ||
        channels > 32)
        return 1;
    pa_sample_spec layout{};
    switch (bits) {
    case 8:
        layout.format = PA_SAMPLE_U8;
        break;
    case 16:
        layout.format = PA_SAMPLE_S16LE;
        break;
    case 32:
        layout.format = PA_SAMPLE_S32LE;
        break;
    default:
        return 1;
    }
    layout.rate = uint32_t(rate);
    layout.channels = uint8_t(channels);
    size_t size = 0;
    char* samples = readAll(size);
    if (!samples || size == 0)
        return 1;
    const long long lengthMs = (long long)(size / pa_frame_size(&layout)) * 1000 / rate;

    // A server that has not taken the stream by ANSWER_BY ends the helper then (SIGALRM),
    // whatever the program is busy with.
    if (!endIn(answerBy - monotonicMs()))
        return 1;
    // The whole sound fits the server's buffer: once written, the server holds all of it,
    // and nothing can run dry in the middle of the sound.
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(size);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    pa_simple* stream = pa_simple_new(nullptr, "Tockly", PA_STREAM_PLAYBACK, nullptr, "Reminder",
                                      &layout, nullptr, &buffer, nullptr);
    if (!stream)
        return 1;
    // However the server goes on, the helper is gone PLAY_OUT after the sound's end.
    endIn(lengthMs + playOut);
    // Taken too late: the program has given up on this sound, and it is not heard late.
    const bool taken = monotonicMs() <= answerBy && writeAll(1, "y", 1);
    if (taken && pa_simple_write(stream, samples, size, nullptr) == 0)
        pa_simple_drain(stream, nullptr);
    pa_simple_free(stream);
    std::free(samples);
    return taken ? 0 : 1;
}
