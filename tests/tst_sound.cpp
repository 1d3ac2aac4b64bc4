// The sound notice: the Play sound link, play_audio_notice and its failure, the player's
// one-sound-at-a-time rule and its reading of WAVE images.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/Application.h"
#include "platform/clock/Clock.h"
#include "platform/dialogs/Exception.h"
#include "platform/resources/Resources.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/timeformat/TimeFormat.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>

namespace {

// Takes the sounds instead of an audio device.
struct RecordingOutput : platform::SoundOutput {
    // Grows in step with moments: an accepted start adds one entry to each, and a refused one
    // leaves both as they were, so their sizes count sounds that really began.
    QList<platform::Wave> started;
    QList<platform::SoundMoment> moments;
    bool available = true;
    bool start(const platform::Wave& wave, platform::SoundMoment moment) override {
        if (available) {
            started << wave;
            moments << moment;
        }
        return available;
    }
};

// A WAVE image: the chunks given, after the RIFF header.
QByteArray riff(const QList<QPair<QByteArray, QByteArray>>& chunks) {
    // The form type is put in first because the RIFF size written at the end counts it along with
    // the chunks.
    QByteArray body = "WAVE";
    for (const auto& [id, data] : chunks) {
        body += id;
        char size[4];
        qToLittleEndian<quint32>(quint32(data.size()), size);
        // The length is given explicitly because the size bytes usually contain zeros, and a
        // conversion from a C string would stop at the first one.
        body += QByteArray(size, 4) + data;
        // The pad byte keeps the next chunk on an even offset but is not counted in the chunk's
        // own size: "abc" is written with size 3 and takes 4 bytes.
        if (data.size() % 2)
            body += '\0';
    }
    char size[4];
    // Covers everything after this field, so "WAVE", the chunk headers and the pad bytes count,
    // while the first 8 bytes of the image do not.
    qToLittleEndian<quint32>(quint32(body.size()), size);
    return "RIFF" + QByteArray(size, 4) + body;
}

// Builds the 16-byte body of a "fmt " chunk, with no consistency check, so tests can ask for
// formats the parser must refuse. For 1, 1, 24000, 16 the derived fields are 48000 bytes per
// second and 2 bytes per frame.
QByteArray fmt(quint16 tag, quint16 channels, quint32 rate, quint16 bits) {
    QByteArray f(16, '\0');
    char* p = f.data();
    qToLittleEndian<quint16>(tag, p);
    qToLittleEndian<quint16>(channels, p + 2);
    qToLittleEndian<quint32>(rate, p + 4);
    qToLittleEndian<quint32>(rate * channels * bits / 8, p + 8);
    qToLittleEndian<quint16>(channels * bits / 8, p + 12);
    qToLittleEndian<quint16>(bits, p + 14);
    return f;
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT
private:
    RecordingOutput m_output;
    // Milliseconds, moved by hand: adding to it lets a chime run out without any waiting. It is
    // separate from m_clock, which decides when reminders fall due.
    qint64 m_now = 1000;
    platform::TestClock m_clock;

    void clickPlaySound() { QTest::mouseClick(Form1->label_test_play_sound, Qt::LeftButton); }

private slots:
    void init() {
        // Assigned in place, so the address handed to the player below stays the same while the
        // lists are emptied and available returns to true.
        m_output = RecordingOutput();
        m_now = 1000;
        platform::SoundPlayer::setOutputForTest(&m_output);
        // The lambda reads m_now at each call, so a later change to it takes effect without
        // setting the source again.
        platform::SoundPlayer::setTimeSourceForTest([this] { return m_now; });
        platform::Clock::setInstance(&m_clock);
        platform::TimeFormatter::setPatternForTest("%H:%M:%S");
        app::createForms();
        Form1->checkbox_play_sound->onClick = nullptr; // keep the preference store out of it
    }
    void cleanup() {
        app::destroyForms();
        // Repeated here although missingChimeIsReported() restores the chime itself: a failed
        // check returns from the test early, and the chime would stay missing for the tests that
        // follow.
        platform::setResourceMissingForTest(QStringLiteral("WAVE"),
                                            QStringLiteral("WAV_TRIPLE_BEEP"), false);
        platform::SoundPlayer::setOutputForTest(nullptr);
        platform::SoundPlayer::setTimeSourceForTest({});
        platform::TimeFormatter::setPatternForTest({});
        platform::Clock::setInstance(nullptr);
        // A message box left open by one test would otherwise disturb the next, so it counts as a
        // failure of the test that left it.
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    // The link plays the embedded chime, whole, whatever the check box says; a second
    // request is dropped until the first chime's 0.826 s are over.
    void linkPlaysOncePerChime_data() {
        QTest::addColumn<bool>("soundEnabled");
        // Minus one means no second click; zero is a second click at the same moment as the first.
        QTest::addColumn<qint64>("secondClickAfterMs");
        QTest::addColumn<int>("played");
        for (bool enabled : {true, false}) {
            const char* box = enabled ? "sound on" : "sound off";
            QTest::addRow("%s, one click", box) << enabled << qint64(-1) << 1;
            QTest::addRow("%s, again at once", box) << enabled << qint64(0) << 1;
            QTest::addRow("%s, again after 0.3 s", box) << enabled << qint64(300) << 1;
            // The chime lasts 826.2 ms and counts as 827, so at 826 the second request is still
            // dropped and at 827 it is played.
            QTest::addRow("%s, again after 0.826 s", box) << enabled << qint64(826) << 1;
            QTest::addRow("%s, again after the chime", box) << enabled << qint64(827) << 2;
        }
    }

    void linkPlaysOncePerChime() {
        QFETCH(bool, soundEnabled);
        QFETCH(qint64, secondClickAfterMs);
        QFETCH(int, played);
        Form1->checkbox_play_sound->setChecked(soundEnabled);
        BoxWatcher watcher;
        clickPlaySound();
        if (secondClickAfterMs >= 0) {
            m_now += secondClickAfterMs;
            clickPlaySound();
        }
        QCOMPARE(m_output.started.size(), played);
        QCOMPARE(m_output.moments.count(platform::SoundMoment::Alone), played); // not held back
        QVERIFY(watcher.seen.isEmpty());
        // Indexing is safe in every row, since played is at least 1 and the size check above has
        // already returned on a mismatch.
        const platform::Wave& wave = m_output.started[0];
        QCOMPARE(wave.format.sampleRate, 24000);
        QCOMPARE(wave.format.channels, 1);
        QCOMPARE(wave.format.bitsPerSample, 16);
        QCOMPARE(wave.samples.size(), 39658);
        // 39658 bytes at 2 bytes per frame are 19829 frames; at 24000 a second that is 826.2 ms,
        // rounded up so that the tail still counts as sounding.
        QCOMPARE(wave.durationMs(), 827);
    }

    // Without an audio output: no sound, nothing reported, and the next request tries
    // again rather than waiting out a chime that never played.
    void noAudioOutput() {
        m_output.available = false;
        BoxWatcher watcher;
        QVERIFY(Form1->play_audio_notice());
        QVERIFY(!platform::SoundPlayer::sounding());
        m_output.available = true;
        // Far less than the chime's 827 ms, so the second request could not get through if the
        // refused start had been recorded as sounding.
        m_now += 10;
        QVERIFY(Form1->play_audio_notice());
        QCOMPARE(m_output.started.size(), 1);
        QVERIFY(watcher.seen.isEmpty());
    }

    // A request dropped because a chime still sounds is no failure either.
    void droppedRequestStillReturnsTrue() {
        QVERIFY(Form1->play_audio_notice());
        QVERIFY(platform::SoundPlayer::sounding());
        QVERIFY(Form1->play_audio_notice());
        QCOMPARE(m_output.started.size(), 1);
    }

    // Without the chime the error report says so and the program goes on; with the
    // chime back the link plays again.
    void missingChimeIsReported() {
        platform::setResourceMissingForTest(QStringLiteral("WAVE"),
                                            QStringLiteral("WAV_TRIPLE_BEEP"), true);
        // Called directly, the method lets the exception out; the click below takes the path on
        // which it ends up as a message box instead.
        QVERIFY_THROWS_EXCEPTION(platform::Exception, Form1->play_audio_notice());
        BoxWatcher watcher;
        clickPlaySound();
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, QStringLiteral("Musical file for notices is not found."));
        QCOMPARE(watcher.seen[0].title, platform::Application::title());
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QVERIFY(m_output.started.isEmpty());

        platform::setResourceMissingForTest(QStringLiteral("WAVE"),
                                            QStringLiteral("WAV_TRIPLE_BEEP"), false);
        clickPlaySound();
        QCOMPARE(m_output.started.size(), 1);
        // Still the one box from the first click, so the successful click reported nothing.
        QCOMPARE(watcher.seen.size(), 1);
    }

    // A reminder's chime, where the check box asks for it, comes with the darkening: the
    // output is told so, since a player may need the full-screen windows settled first.
    void reminderChimeComesWithTheDarkening_data() {
        QTest::addColumn<bool>("soundEnabled");
        QTest::newRow("sound on") << true;
        QTest::newRow("sound off") << false;
    }

    void reminderChimeComesWithTheDarkening() {
        QFETCH(bool, soundEnabled);
        Form1->checkbox_play_sound->setChecked(soundEnabled);
        Form1->DateTimePicker1->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0)));
        Form1->Button_run_notification->click();
        // A quarter of a second past the due time, set after the reminder was started, so the next
        // tick finds it due.
        m_clock.set(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0, 250)));
        bool overlayShown = false;
        BoxWatcher watcher;
        // Form3 has to be looked at while the message is still open, because it is hidden again
        // once the message is answered; pressing OK comes second for that reason.
        watcher.then([&](QMessageBox* box) {
            overlayShown = Form3->isVisible();
            BoxWatcher::press(QMessageBox::Ok)(box);
        });
        Form1->Timer1->tickNow();
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY(overlayShown);
        // With the sound on, exactly one moment is expected, and not the Alone that the link's own
        // click gives.
        const QList<platform::SoundMoment> expected =
            soundEnabled ? QList{platform::SoundMoment::WithFullScreenWindows} : QList<platform::SoundMoment>{};
        QCOMPARE(m_output.moments, expected);
        // Polled rather than checked once, since the overlay may still be visible when the tick
        // returns.
        QTRY_VERIFY(!Form3->isVisible());
    }

    // A reminder falling due while the test chime still sounds: its own request is
    // dropped and the message comes as usual.
    void reminderDuringTheTestChime() {
        Form1->checkbox_play_sound->setChecked(true);
        Form1->DateTimePicker1->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0)));
        Form1->Edit1->setText(QStringLiteral("tea"));
        Form1->Button_run_notification->click();
        clickPlaySound();
        // The link's chime began at 1000 and sounds until 1827, so at 1400 the reminder's request
        // meets it halfway.
        m_now += 400;
        m_clock.set(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0, 250)));
        BoxWatcher watcher;
        Form1->Timer1->tickNow();
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].title, QStringLiteral("Notification"));
        // The one start is the link's; the reminder added none, yet its message and status below
        // are the usual ones.
        QCOMPARE(m_output.started.size(), 1);
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("reminder is executed"));
        QTRY_VERIFY(!Form3->isVisible());
    }

    // The 200 data bytes make 100 frames in both accepted formats, as 16-bit mono and 8-bit stereo
    // each take 2 bytes per frame. Refused rows give a rate of 0, which is not compared.
    void readsWaveImages_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("frames"); // -1: refused
        QTest::addColumn<int>("rate");
        const QByteArray pcm(200, '\x01');
        QTest::newRow("16-bit mono")
            << riff({{"fmt ", fmt(1, 1, 24000, 16)}, {"data", pcm}}) << 100 << 24000;
        QTest::newRow("8-bit stereo")
            << riff({{"fmt ", fmt(1, 2, 8000, 8)}, {"data", pcm}}) << 100 << 8000;
        // "LIST" holds 3 bytes and a pad; a reader that stepped by the bare size would land one
        // byte early and miss "fmt ".
        QTest::newRow("other chunks skipped, odd one padded")
            << riff({{"LIST", "abc"},
                     {"fmt ", fmt(1, 1, 24000, 16)},
                     {"fact", "1234"},
                     {"data", pcm}})
            << 100 << 24000;
        // 201 bytes hold 100 whole frames and one byte over, which must not reach the samples.
        QTest::newRow("part of a frame dropped")
            << riff({{"fmt ", fmt(1, 1, 24000, 16)}, {"data", pcm + 'x'}}) << 100 << 24000;
        QTest::newRow("not RIFF")
            << QByteArray("RIFX") + riff({{"fmt ", fmt(1, 1, 24000, 16)}, {"data", pcm}}).mid(4)
            << -1 << 0;
        QTest::newRow("not PCM") << riff({{"fmt ", fmt(3, 1, 24000, 32)}, {"data", pcm}}) << -1
                                 << 0;
        QTest::newRow("24-bit") << riff({{"fmt ", fmt(1, 1, 24000, 24)}, {"data", pcm}}) << -1 << 0;
        // Zero channels give a frame of 0 bytes, by which no data could be divided into frames.
        QTest::newRow("no channels")
            << riff({{"fmt ", fmt(1, 0, 24000, 16)}, {"data", pcm}}) << -1 << 0;
        QTest::newRow("data before fmt")
            << riff({{"data", pcm}, {"fmt ", fmt(1, 1, 24000, 16)}}) << -1 << 0;
        QTest::newRow("no data") << riff({{"fmt ", fmt(1, 1, 24000, 16)}}) << -1 << 0;
        // The headers still promise 200 data bytes while 190 are there; the image is refused
        // rather than played short.
        QTest::newRow("truncated")
            << riff({{"fmt ", fmt(1, 1, 24000, 16)}, {"data", pcm}}).chopped(10) << -1 << 0;
        QTest::newRow("empty") << QByteArray() << -1 << 0;
    }

    void readsWaveImages() {
        QFETCH(QByteArray, image);
        QFETCH(int, frames);
        QFETCH(int, rate);
        const std::optional<platform::Wave> wave = platform::parseWave(image);
        QCOMPARE(wave.has_value(), frames >= 0);
        if (wave) {
            QCOMPARE(wave->samples.size() / wave->format.bytesPerFrame(), frames);
            // Samples must end on a frame boundary, which the row with the extra byte puts to the
            // test.
            QCOMPARE(wave->samples.size() % wave->format.bytesPerFrame(), 0);
            QCOMPARE(wave->format.sampleRate, rate);
        }
        // A refused image is not played and does not hold up the next sound.
        QCOMPARE(platform::SoundPlayer::playWave(image), frames > 0);
        QCOMPARE(platform::SoundPlayer::sounding(), frames > 0);
    }
};

TOCKLY_TEST_MAIN(TestSound)
#include "tst_sound.moc"
