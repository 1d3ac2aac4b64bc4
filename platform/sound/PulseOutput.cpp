// Linux: every sound played by tockly-chime (PulseHelper.cpp), a helper program started
// for that sound with posix_spawn.
//
// Why a program of its own: the sound library (libpulse and the codecs it links, some
// 2 MB resident, which can't be unloaded) and its threads stay out of the program, and
// the helper holds none of the program's connections: it has its samples, its pipe to
// the program and nothing else. It ends with the program (SIGKILL at the program's end),
// so a program that ends, whichever way, takes its windows off the screen at once and
// leaves nothing of its own behind.

#include "platform/sound/PulseOutput.h"
#include "platform/sound/SoundOutputs.h"
#include "platform/sound/SoundServerUnix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// The system's monotonic clock, which the helper reads too.
qint64 monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The descriptor moved to 3 or above where it is one of 0 to 2 (a program started with
// those closed): they are the helper's own, filled from these.
int aboveStandard(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

// The samples in a file in memory, read from its start: the helper's standard input.
// Writing it never waits for the helper, however long the sound.
int samplesFile(const QByteArray& samples) {
    const int fd = aboveStandard(::memfd_create("tockly-chime", MFD_CLOEXEC));
    if (fd < 0)
        return -1;
    const char* p = samples.constData();
    qint64 left = samples.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        p += n;
        left -= n;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts the helper with the samples as its standard input and the pipe as its standard
// output; no other descriptor of the program, signals at their defaults. 0 when it could
// not be started.
pid_t spawnHelper(const QString& helper, const QList<QByteArray>& arguments, int samples,
                  int answer) {
    const QByteArray path = QFile::encodeName(helper);
    std::vector<char*> argv{const_cast<char*>(path.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, samples, 0);
    posix_spawn_file_actions_adddup2(&actions, answer, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t set;
    sigemptyset(&set);
    posix_spawnattr_setsigmask(&attributes, &set);
    sigfillset(&set);
    posix_spawnattr_setsigdefault(&attributes, &set);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ) != 0)
        pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

// One helper, from its start until it has ended and been reaped. What it says arrives on
// the GUI thread; a timer gives up on a server that has not taken the sound in time, and
// ends a helper that lives on after its sound.
class PulseHelperRun : public QObject {
public:
    PulseHelperRun(PulseOutput& output, pid_t pid, int answer, qint64 answerByMs, qint64 lengthMs,
                   QObject* parent)
        : QObject(parent), m_output(output), m_pid(pid), m_answer(answer), m_lengthMs(lengthMs),
          m_notifier(answer, QSocketNotifier::Read) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_notifier, &QSocketNotifier::activated, this, &PulseHelperRun::hear);
        connect(&m_timer, &QTimer::timeout, this, &PulseHelperRun::timeUp);
        m_timer.start(std::max<qint64>(0, answerByMs - monotonicMs()));
    }

    // The output ended while its helper runs (at the program's end): the helper goes too.
    ~PulseHelperRun() override {
        m_notifier.setEnabled(false);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        ::close(m_answer);
    }

    // Not yet taken by the server, nor given up on.
    bool waiting() const { return m_state == State::Waiting; }

private:
    enum class State { Waiting, Taken, Over };

    void hear() {
        char words[16];
        for (;;) {
            const ssize_t got = ::read(m_answer, words, sizeof words);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) // nothing more for now
                return;
            if (got == 0) { // the helper has ended
                ended();
                return;
            }
            if (m_state == State::Waiting && memchr(words, 'y', size_t(got))) {
                // Heard from now on, for its whole length; a helper that lives on well
                // beyond that has hung with the server.
                m_state = State::Taken;
                m_output.m_heardUntilMs = monotonicMs() + m_lengthMs;
                m_timer.start(m_lengthMs + m_output.m_limits.playOutMs);
            }
        }
    }

    void timeUp() {
        hear(); // a word that came as time ran out still counts
        if (m_state == State::Over)
            return;
        m_state = State::Over;
        ::kill(m_pid, SIGKILL); // reaped when its end reaches the pipe
    }

    void ended() {
        m_state = State::Over;
        m_timer.stop();
        m_notifier.setEnabled(false);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
        deleteLater();
    }

    PulseOutput& m_output;
    pid_t m_pid;
    int m_answer;
    qint64 m_lengthMs;
    State m_state = State::Waiting;
    QSocketNotifier m_notifier;
    QTimer m_timer;
};

PulseOutput::PulseOutput(QString helper, Limits limits)
    : m_helper(std::move(helper)), m_limits(limits) {}

PulseOutput::~PulseOutput() = default;

QString PulseOutput::installedHelper() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                           QLatin1String(TOCKLY_CHIME_HELPER));
}

bool PulseOutput::start(const Wave& wave, SoundMoment) {
    const int bits = wave.format.bitsPerSample;
    if (playing() || wave.samples.isEmpty() || (bits != 8 && bits != 16 && bits != 32))
        return false;
    // Asked first, without waiting, so that the sound library does not start a server
    // on the user's behalf where there is none.
    if (!serverAnswers())
        return false;
    const int samples = samplesFile(wave.samples);
    if (samples < 0)
        return false;
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        ::close(samples);
        return false;
    }
    answer[0] = aboveStandard(answer[0]);
    answer[1] = aboveStandard(answer[1]);
    const qint64 answerBy = monotonicMs() + m_limits.answerWithinMs;
    const QList<QByteArray> arguments{QByteArray::number(::getpid()),
                                      QByteArray::number(wave.format.sampleRate),
                                      QByteArray::number(wave.format.channels),
                                      QByteArray::number(bits),
                                      QByteArray::number(answerBy),
                                      QByteArray::number(m_limits.playOutMs)};
    const pid_t pid =
        answer[0] >= 0 && answer[1] >= 0 ? spawnHelper(m_helper, arguments, samples, answer[1]) : 0;
    ::close(samples);
    ::close(answer[1]);
    if (pid <= 0) {
        ::close(answer[0]);
        return false;
    }
    ::fcntl(answer[0], F_SETFL, O_NONBLOCK);
    m_current = new PulseHelperRun(*this, pid, answer[0], answerBy, wave.durationMs(), &m_runs);
    return true;
}

bool PulseOutput::playing() const {
    return (m_current && m_current->waiting()) || monotonicMs() < m_heardUntilMs;
}

SoundOutput& defaultSoundOutput() {
    static PulseOutput device(PulseOutput::installedHelper(), {});
    return device;
}

} // namespace platform
