// The Linux sound output: each sound a helper program started for it, with nothing of the
// program's but its samples and its pipe; a server that does not take the sound in time
// given up on, a helper that outlives its sound ended, every helper reaped. Stand-in
// helpers (shell scripts) play the server's part; the real helper meets a server that
// accepts and never answers.

#include "support/TestMain.h"

#include "platform/sound/PulseOutput.h"
#include "platform/sound/SoundPlayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A mono 16-bit WAVE image of that many milliseconds at 8000 Hz.
QByteArray waveImage(int ms) {
    const int frames = 8 * ms;
    QByteArray image(44 + 2 * frames, '\0');
    char* p = image.data();
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(image.size() - 8), p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(8000, p + 24);
    qToLittleEndian<quint32>(16000, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(2 * frames), p + 40);
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16((i * 37) % 2000 - 1000), p + 44 + 2 * i);
    return image;
}

platform::Wave wave(int ms) {
    return *platform::parseWave(waveImage(ms));
}

// The processes whose parent is this one, ended or not (a child not yet reaped counts).
QList<pid_t> childProcesses() {
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toInt() == ::getpid())
            found << pid;
    }
    return found;
}

qint64 monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ended and reaped.
bool gone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A sound server that lets clients connect and never says a word.
class SilentServer {
public:
    explicit SilentServer(const QString& path) : m_path(QFile::encodeName(path)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_path.size() >= qsizetype(sizeof address.sun_path))
            return;
        memcpy(address.sun_path, m_path.constData(), m_path.size());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 16) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SilentServer() {
        if (m_fd >= 0)
            ::close(m_fd);
        ::unlink(m_path.constData());
    }
    bool listening() const { return m_fd >= 0; }
    // A client has connected.
    bool called() const {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

} // namespace

class TestPulseOutput : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SilentServer> m_server;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // A stand-in helper: a shell script with the body given.
    QString standIn(const QByteArray& body) {
        const QString script = path(QStringLiteral("helper"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\necho $$ >\"" + QFile::encodeName(path("pid")) + "\"\n" + body);
        file.close();
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        return script;
    }

    pid_t standInPid() const {
        QFile file(path(QStringLiteral("pid")));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // A sound server that accepts and never answers: enough for the output to start
        // its helper, and the real helper waits on it for ever.
        m_server = std::make_unique<SilentServer>(path(QStringLiteral("native")));
        QVERIFY(m_server->listening());
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(path(QStringLiteral("native"))));
    }
    void cleanup() {
        platform::SoundPlayer::setOutputForTest(nullptr);
        m_server.reset();
        qunsetenv("PULSE_SERVER");
        // Whatever a test left running has been ended and reaped with its output.
        QCOMPARE(childProcesses(), QList<pid_t>());
    }

    // The helper has its samples on standard input, the pipe on standard output,
    // /dev/null for errors, and nothing else of the program's: not a descriptor the
    // program left open to children, nor the sound server's socket.
    void helperGetsOnlyItsOwn() {
        const int inherited = ::open(QFile::encodeName(path("inherited")).constData(),
                                     O_WRONLY | O_CREAT, 0600); // no O_CLOEXEC
        QVERIFY(inherited >= 0);
        // The shell keeps descriptors of its own: the listing is made by what it turns into.
        const QString helper = standIn(R"(exec /usr/bin/python3 -c '
import os, sys
out = sys.argv[1]
fds = []
for fd in sorted(int(n) for n in os.listdir("/proc/self/fd")):
    try:
        fds.append("%d %s" % (fd, os.readlink("/proc/self/fd/%d" % fd)))
    except OSError:
        pass  # the listing itself
open(out + "/fds", "w").write("\n".join(fds))
open(out + "/args", "w").write(" ".join(sys.argv[2:]))
open(out + "/samples", "wb").write(sys.stdin.buffer.read())
os.write(1, b"y")
' ")" + QFile::encodeName(m_dir->path()) +
                                       R"(" "$@")");
        const platform::Wave sound = wave(200);
        {
            platform::PulseOutput output(helper, {});
            const qint64 before = monotonicMs();
            QVERIFY(output.start(sound));
            QTRY_VERIFY(childProcesses().isEmpty());
            QFile args(path("args"));
            QVERIFY(args.open(QIODevice::ReadOnly));
            const QList<QByteArray> words = args.readAll().trimmed().split(' ');
            QCOMPARE(words.size(), 6);
            QCOMPARE(words[0].toInt(), int(::getpid()));
            QCOMPARE(words.mid(1, 3), (QList<QByteArray>{"8000", "1", "16"}));
            // Taken within 1.5 s of the start, on the system's monotonic clock.
            const qint64 answerBy = words[4].toLongLong();
            QVERIFY2(answerBy >= before + 1500 && answerBy <= before + 2500, words[4]);
            QCOMPARE(words[5], QByteArray("3000"));
        }
        ::close(inherited);
        QFile samples(path("samples"));
        QVERIFY(samples.open(QIODevice::ReadOnly));
        QVERIFY(samples.readAll() == sound.samples);

        QFile fds(path("fds"));
        QVERIFY(fds.open(QIODevice::ReadOnly));
        QMap<int, QByteArray> targets;
        for (const QByteArray& line : fds.readAll().split('\n')) {
            const qsizetype blank = line.indexOf(' ');
            if (blank > 0)
                targets.insert(line.left(blank).toInt(), line.mid(blank + 1));
        }
        QVERIFY2(targets.value(0).startsWith("/memfd:tockly-chime"), targets.value(0));
        QVERIFY2(targets.value(1).startsWith("pipe:"), targets.value(1));
        QCOMPARE(targets.value(2), QByteArray("/dev/null"));
        QCOMPARE(targets.size(), 3);
    }

    // A server that never takes the sound: it is dropped after the answer time, the
    // helper is ended and reaped, and the next sound starts a helper of its own.
    void serverThatNeverAnswers() {
        const QString helper = standIn("exec sleep 30\n");
        platform::PulseOutput output(helper, {300, 1000});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(output.start(wave(100)));
        QTRY_VERIFY(standInPid() > 0);
        QVERIFY(output.playing());
        QVERIFY(!output.start(wave(100))); // still waiting: dropped
        QTRY_VERIFY_WITH_TIMEOUT(!output.playing(), 3000);
        QVERIFY2(clock.elapsed() >= 290, QByteArray::number(clock.elapsed()));
        const pid_t first = standInPid();
        QTRY_VERIFY(gone(first));
        QFile::remove(path("pid"));
        QVERIFY(output.start(wave(100)));
        QTRY_VERIFY(standInPid() > 0 && standInPid() != first);
    }

    // The server takes the sound late (a busy machine): requests are dropped while the
    // helper waits and for the sound's length from the moment it was taken; then the
    // next one plays. The stand-in says it was taken when the test lets it.
    void dropsRequestsUntilTheSoundIsHeard() {
        const QByteArray go = QFile::encodeName(path("go"));
        QVERIFY(::mkfifo(go.constData(), 0600) == 0);
        const QString helper = standIn("read line <\"" + go + "\"\nprintf y\ncat >/dev/null\n");
        platform::PulseOutput output(helper, {10000, 1000});
        platform::SoundPlayer::setOutputForTest(&output);
        const QByteArray chime = waveImage(600);
        QVERIFY(platform::SoundPlayer::playWave(chime));
        QTRY_VERIFY(standInPid() > 0);
        // Longer than the sound itself, still not taken.
        QTest::qWait(700);
        QVERIFY(platform::SoundPlayer::sounding());
        QVERIFY(!platform::SoundPlayer::playWave(chime));
        QFile fifo(QFile::decodeName(go));
        QVERIFY(fifo.open(QIODevice::WriteOnly));
        fifo.write("go\n");
        fifo.close();
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY(gone(standInPid()));
        if (clock.elapsed() < 500) {
            QVERIFY(platform::SoundPlayer::sounding());
            QVERIFY(!platform::SoundPlayer::playWave(chime));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!platform::SoundPlayer::sounding(), 2000);
        QVERIFY2(clock.elapsed() >= 550, QByteArray::number(clock.elapsed()));
        QFile::remove(path("pid"));
        ::unlink(go.constData());
        QVERIFY(::mkfifo(go.constData(), 0600) == 0);
        QVERIFY(platform::SoundPlayer::playWave(chime));
        QTRY_VERIFY(standInPid() > 0);
    }

    // A helper that lives on after its sound (a server that hangs in the middle of it) is
    // ended once the sound's length and the play-out time have passed.
    void helperThatOutlivesItsSound() {
        const QString helper = standIn("printf y\nexec sleep 30\n");
        platform::PulseOutput output(helper, {1500, 300});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(output.start(wave(200)));
        QTRY_VERIFY(standInPid() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(gone(standInPid()), 3000);
        QVERIFY2(clock.elapsed() >= 480, QByteArray::number(clock.elapsed()));
        QVERIFY(!output.playing());
    }

    // No sound without a word from the helper: no server after all, a helper that can't
    // start, or one that breaks down.
    void noSound_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("started");
        QTest::newRow("helper ends without a word") << QByteArray("exit 1\n") << true << true;
        QTest::newRow("helper killed") << QByteArray("kill -9 $$\n") << true << true;
        QTest::newRow("no helper program") << QByteArray() << true << false;
        QTest::newRow("no server") << QByteArray("printf y\n") << false << false;
    }
    void noSound() {
        QFETCH(QByteArray, body);
        QFETCH(bool, server);
        QFETCH(bool, started);
        if (!server)
            m_server.reset();
        const QString helper = body.isEmpty() ? path(QStringLiteral("missing")) : standIn(body);
        platform::PulseOutput output(helper, {1500, 1000});
        QCOMPARE(output.start(wave(100)), started);
        QTRY_VERIFY(!output.playing());
        QTRY_COMPARE(childProcesses(), QList<pid_t>());
        QCOMPARE(standInPid() > 0, started);
    }

    // The real helper, found where the program looks for it, on a server that accepts
    // the connection and never answers: given up on in time, and ended.
    void realHelperOnAServerThatHangs() {
        const QString helper = platform::PulseOutput::installedHelper();
        QVERIFY2(QFileInfo(helper).isExecutable(), qPrintable(helper));
        platform::PulseOutput output(helper, {500, 1000});
        QVERIFY(output.start(wave(100)));
        QTRY_VERIFY(m_server->called());
        QCOMPARE(childProcesses().size(), 1);
        QVERIFY(output.playing());
        QTRY_VERIFY_WITH_TIMEOUT(!output.playing(), 2000);
        QTRY_COMPARE(childProcesses(), QList<pid_t>());
    }

    // The output's end takes its helpers with it.
    void outputEndsItsHelpers() {
        const QString helper = standIn("printf y\nexec sleep 30\n");
        {
            platform::PulseOutput output(helper, {1500, 60000});
            QVERIFY(output.start(wave(100)));
            QTRY_VERIFY(standInPid() > 0);
        }
        QVERIFY(gone(standInPid()));
    }
};

TOCKLY_TEST_MAIN(TestPulseOutput)
#include "tst_pulseoutput.moc"
