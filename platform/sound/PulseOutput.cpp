// Linux: every sound a connection of its own to the PulseAudio (or PipeWire) server
// through libpulse-simple, loaded with the first sound.

#include "platform/sound/SoundOutputs.h"
#include "platform/sound/SoundServerUnix.h"

// Only the library's types and declarations: the library itself is loaded with the first
// sound, so a program that never sounds never loads it.
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <mutex>
#include <pulse/simple.h>
#include <thread>

namespace platform {

namespace {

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
// When the last sound the server took will have been heard to its end, in milliseconds of
// the steady clock. On a busy machine the server may take a sound well after the click
// that asked for it; it is still heard from then on, for its whole length.
std::atomic<qint64> g_heardUntilMs{0};

qint64 steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
        std::thread([layout, samples = wave.samples, lengthMs = wave.durationMs(), asked] {
            play(layout, samples, lengthMs, asked);
        }).detach();
        return true;
    }

    bool playing() const override { return g_waitingForServer || steadyMs() < g_heardUntilMs; }

private:
    static void play(pa_sample_spec layout, const QByteArray& samples, qint64 lengthMs,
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
        if (stream && !late)
            g_heardUntilMs = steadyMs() + lengthMs;
        g_waitingForServer = false;
        if (!stream)
            return;
        if (!late && pulse->write(stream, samples.constData(), size_t(samples.size()), nullptr) == 0)
            pulse->drain(stream, nullptr);
        pulse->free(stream);
    }
};

} // namespace

SoundOutput& defaultSoundOutput() {
    static PulseOutput device;
    return device;
}

} // namespace platform
