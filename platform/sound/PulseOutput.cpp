// Linux: every sound a connection of its own to the PulseAudio (or PipeWire) server
// through libpulse-simple, made by a short-lived copy of the program that plays it.

#include "platform/sound/SoundOutputs.h"
#include "platform/sound/SoundServerUnix.h"

// Only the library's types and declarations: the library is loaded by the player alone.
#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pulse/simple.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// The few calls of libpulse-simple the chime needs, looked up by the player; null when
// the library is not installed.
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

// What the player tells the program once the server has taken the sound, or has not.
constexpr char kTaken = 'y';
constexpr char kNotTaken = 'n';

// Every sound is a connection of its own to the sound server, made when it is asked for:
// a server that came up, or came back after a restart, since the last sound is simply
// used. Connecting, handing the samples over and playing them out all happen in a copy
// of the program made for that sound (fork), so a server that hangs never holds up the
// GUI thread, and the sound libraries (some 1.7 MB of libpulse and the codecs it links,
// which can't be unloaded once loaded) and their threads end with the sound rather than
// staying with the program for the rest of its life.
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
        int answer[2];
        if (::pipe2(answer, O_CLOEXEC) != 0) {
            g_waitingForServer = false;
            return false;
        }
        const auto asked = std::chrono::steady_clock::now();
        const pid_t player = ::fork();
        if (player == 0) {
            ::close(answer[0]);
            play(answer[1], layout, wave.samples, asked);
        }
        ::close(answer[1]);
        if (player < 0) {
            ::close(answer[0]);
            g_waitingForServer = false;
            return false;
        }
        listen(player, answer[0], wave.durationMs());
        return true;
    }

    bool playing() const override { return g_waitingForServer || steadyMs() < g_heardUntilMs; }

private:
    // The program hears from the player on the GUI thread: whether the server took the
    // sound (it is heard from then on, for its whole length), then the end of the player,
    // which is reaped.
    static void listen(pid_t player, int answer, qint64 lengthMs) {
        auto* notifier = new QSocketNotifier(answer, QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [=] {
            char said = 0;
            const ssize_t got = ::read(answer, &said, 1);
            if (got < 0 && errno == EINTR)
                return;
            if (got == 1) {
                if (said == kTaken)
                    g_heardUntilMs = steadyMs() + lengthMs;
                g_waitingForServer = false;
                return;
            }
            g_waitingForServer = false; // ended without a word
            notifier->setEnabled(false);
            ::close(answer);
            while (::waitpid(player, nullptr, 0) < 0 && errno == EINTR) {
            }
            notifier->deleteLater();
        });
    }

    // The player: the forked copy of the program. Only this thread lives on in it; it
    // touches nothing of the program's but the samples, and leaves by _exit, running no
    // handler of the program's.
    [[noreturn]] static void play(int answer, pa_sample_spec layout, const QByteArray& samples,
                                  std::chrono::steady_clock::time_point asked) {
        // The program's ways of ending on a signal (the session's end) are not the player's.
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
        const PulseSimple* pulse = pulseSimple();
        if (!pulse)
            say(answer, kNotTaken);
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
        if (!stream)
            say(answer, kNotTaken);
        const char taken = late ? kNotTaken : kTaken;
        [[maybe_unused]] const auto told = ::write(answer, &taken, 1);
        if (!late && pulse->write(stream, samples.constData(), size_t(samples.size()), nullptr) == 0)
            pulse->drain(stream, nullptr);
        pulse->free(stream);
        ::_exit(0);
    }

    [[noreturn]] static void say(int answer, char what) {
        [[maybe_unused]] const auto told = ::write(answer, &what, 1);
        ::_exit(0);
    }
};

} // namespace

SoundOutput& defaultSoundOutput() {
    static PulseOutput device;
    return device;
}

} // namespace platform
