// The embedded notice chime, measured from its own samples: header, notes, partials,
// strikes, boundaries, fade and overall level.

#include "support/TestMain.h"

#include "platform/resources/Resources.h"

#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <numbers>

namespace {

// Decodes a WAV resource once and checks it against fixed expected figures, so changed audio fails
// even though it would still play. initTestCase fills the raw bytes and the scaled samples, which
// the tests then only read: the header test works on the bytes, the others on the samples.
// Spectral tests go through amplitude(), which correlates a stretch of samples with one frequency,
// while strikes() and overall() use sample values directly. Most expectations are decibels
// relative to full scale or to another partial.
constexpr int kRate = 24000;

// Rounds to the nearest sample rather than truncating, so a product falling just under a whole
// number keeps its index: 0.252 s gives 6048 and 0.482 s gives 11568.
int at(double seconds) {
    return int(std::lround(seconds * kRate));
}
// The floor keeps silence finite: an amplitude of 0 gives -180 dB instead of minus infinity, so
// differences between levels stay usable.
double dB(double amplitude) {
    return 20 * std::log10(std::max(amplitude, 1e-9));
}

} // namespace

class TestChime : public QObject {
    Q_OBJECT
private:
    QByteArray m_image;
    std::vector<double> m_x; // samples, full scale = 1

    // Peak amplitude of the sine at freq in the n samples from start (Hann window).
    double amplitude(double freq, int start, int n) const {
        double re = 0, im = 0, weight = 0;
        for (int j = 0; j < n; ++j) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * j / (n - 1));
            const double phase = 2 * std::numbers::pi * freq * j / kRate;
            re += m_x[start + j] * w * std::cos(phase);
            im -= m_x[start + j] * w * std::sin(phase);
            weight += w;
        }
        // A sine of amplitude A correlates to A * weight / 2, so doubling and dividing by the
        // window's sum gives back A whatever the length.
        return 2 * std::hypot(re, im) / weight;
    }
    // Level in dBFS of freq in a 20 ms window centred at t seconds.
    double level(double freq, double t) const { return dB(amplitude(freq, at(t) - 240, 480)); }

private slots:
    void initTestCase() {
        const std::optional<QByteArray> image =
            platform::findResource(QStringLiteral("WAVE"), QStringLiteral("WAV_TRIPLE_BEEP"));
        QVERIFY(image);
        m_image = *image;
        QCOMPARE(m_image.size(), 39702);
        // Samples start after the 44-byte header, and i + 1 keeps the last read inside the image.
        // (39702 - 44) / 2 gives the 19829 samples checked below.
        for (int i = 44; i + 1 < m_image.size(); i += 2)
            m_x.push_back(qFromLittleEndian<qint16>(m_image.constData() + i) / 32768.0);
        QCOMPARE(int(m_x.size()), 19829);
    }

    void header_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("value");
        // An empty text column marks a row as numeric, and header() picks its comparison by that,
        // so an id here must not be empty.
        auto text = [](const char* name, int offset, const char* id) {
            QTest::newRow(name) << offset << QByteArray(id) << 0 << 0u;
        };
        auto number = [](const char* name, int offset, int size, uint value) {
            QTest::newRow(name) << offset << QByteArray() << size << value;
        };
        // The sizes follow from the file's length: the RIFF size leaves out its first 8 bytes
        // (39694), and the data size leaves out the 44 header bytes (39658).
        text("RIFF id", 0, "RIFF");
        number("RIFF size", 4, 4, 39702 - 8);
        text("form type", 8, "WAVE");
        text("fmt id", 12, "fmt ");
        number("fmt size", 16, 4, 16);
        number("format tag PCM", 20, 2, 1);
        number("channels", 22, 2, 1);
        number("sample rate", 24, 4, 24000);
        number("byte rate", 28, 4, 48000);
        number("block align", 32, 2, 2);
        number("bits per sample", 34, 2, 16);
        text("data id", 36, "data");
        number("data size", 40, 4, 39658);
    }

    void header() {
        QFETCH(int, offset);
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        QFETCH(uint, value);
        const char* p = m_image.constData() + offset;
        if (!text.isEmpty())
            QCOMPARE(m_image.mid(offset, text.size()), text);
        else
            QCOMPARE(size == 2 ? uint(qFromLittleEndian<quint16>(p))
                               : qFromLittleEndian<quint32>(p),
                     value);
    }

    // Each note: its fundamental's level just after the strike has settled and just
    // before the note ends (dBFS), and its partials relative to the fundamental there.
    void notes_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("onset");
        QTest::addColumn<double>("end");
        QTest::addColumn<QList<double>>("fundamental");
        QTest::addColumn<QList<double>>("second");
        QTest::addColumn<QList<double>>("fourth");
        QTest::newRow("1: A5") << 880.0 << 0.0 << 0.252 << QList<double>{-9.5, -10.7}
                               << QList<double>{-1.5, -4.6} << QList<double>{-17, -30};
        QTest::newRow("2: E5") << 659.255 << 0.252 << 0.482 << QList<double>{-14, -14}
                               << QList<double>{-1.5, -5.5} << QList<double>{-15, -27};
        // The third note is held to 0.72 s and then fades.
        QTest::newRow("3: A5") << 880.0 << 0.482 << 0.72 << QList<double>{-14.6, -15.5}
                               << QList<double>{-1.4, -5.6} << QList<double>{-19, -30};
    }

    void notes() {
        QFETCH(double, freq);
        QFETCH(double, onset);
        QFETCH(double, end);
        QFETCH(QList<double>, fundamental);
        QFETCH(QList<double>, second);
        QFETCH(QList<double>, fourth);
        // With the 20 ms window, these moments cover 25 to 45 ms after the onset and 25 to 5 ms
        // before the end, so neither reading crosses into a neighbouring note. For the first note
        // they are 0.035 s and 0.237 s.
        const double moments[2] = {onset + 0.035, end - 0.015};
        for (int i = 0; i < 2; ++i) {
            const double t = moments[i];
            const double f1 = level(freq, t);
            const QByteArray where = QByteArray::number(t);
            QVERIFY2(std::abs(f1 - fundamental[i]) <= 1.0,
                     where + ": fundamental " + QByteArray::number(f1));
            // Subtracting decibels gives the ratio of the amplitudes, so the partials are judged
            // independently of the note's own loudness.
            const double f2 = level(2 * freq, t) - f1;
            QVERIFY2(std::abs(f2 - second[i]) <= 2.5,
                     where + ": 2nd partial " + QByteArray::number(f2));
            const double f4 = level(4 * freq, t) - f1;
            QVERIFY2(std::abs(f4 - fourth[i]) <= 2.5,
                     where + ": 4th partial " + QByteArray::number(f4));
            // The third partial must be practically absent: below 1 % of the fundamental's
            // amplitude.
            const double f3 = level(3 * freq, t) - f1;
            QVERIFY2(f3 < -40, where + ": 3rd partial " + QByteArray::number(f3));
        }
    }

    // The previous note's 2nd partial rings on faintly under the next note.
    void lingeringPartial_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // 1760 Hz is twice 880 and 1318.51 Hz twice 659.255. Both lie about 440 Hz from the
        // nearest partial of the note then sounding, well clear of its leakage. The limits in the
        // test are absolute levels, not relative to that note.
        QTest::newRow("A6 under E5") << 1760.0 << 0.252 << 0.482;
        QTest::newRow("E6 under A5") << 1318.51 << 0.482 << 0.72;
    }

    void lingeringPartial() {
        QFETCH(double, freq);
        QFETCH(double, from);
        QFETCH(double, to);
        QCOMPARE_GE(level(freq, from + 0.035), -27.0);
        QCOMPARE_LE(level(freq, from + 0.035), -23.0);
        QCOMPARE_GE(level(freq, to - 0.015), -32.0);
        QCOMPARE_LE(level(freq, to - 0.015), -28.0);
    }

    // Each note's loudest sample comes within a few milliseconds of its onset.
    void strikes_data() {
        QTest::addColumn<double>("onset");
        QTest::addColumn<double>("peakDb");
        QTest::addColumn<double>("afterMs");
        QTest::newRow("1") << 0.0 << -1.8 << 15.0;
        QTest::newRow("2") << 0.252 << -2.0 << 5.0;
        QTest::newRow("3") << 0.482 << -3.2 << 3.0;
    }

    void strikes() {
        QFETCH(double, onset);
        QFETCH(double, peakDb);
        QFETCH(double, afterMs);
        const int from = at(onset);
        // The search stops 0.2 s after the onset, before the next note starts, so a louder
        // neighbour can't be taken for this strike.
        const int to = std::min(int(m_x.size()), at(onset + 0.2));
        int loudest = from;
        for (int i = from; i < to; ++i)
            if (std::abs(m_x[i]) > std::abs(m_x[loudest]))
                loudest = i;
        QVERIFY2(std::abs(dB(std::abs(m_x[loudest])) - peakDb) <= 0.5,
                 QByteArray::number(dB(std::abs(m_x[loudest]))));
        const double ms = (loudest - from) * 1000.0 / kRate;
        QVERIFY2(std::abs(ms - afterMs) <= 3.0, QByteArray::number(ms));
    }

    // Which of A5 and E5 dominates, 10 ms at a time: the changes fall on the note
    // boundaries, and the fade ends the sound by about 0.81 s.
    void boundariesAndFade() {
        QList<double> changes;
        bool wasE = false;
        double lastSound = 0;
        // Windows of 240 samples (10 ms) advance by 24 (1 ms), so they overlap and a change is
        // located to about a millisecond.
        for (int start = 0; start + 240 <= int(m_x.size()); start += 24) {
            const double a = amplitude(880, start, 240), e = amplitude(659.255, start, 240);
            const double centre = (start + 120) / double(kRate);
            if (std::max(a, e) > 0.003) // -50 dBFS
                lastSound = centre;
            // A change counts only above -40 dBFS, so the faint tail, where either tone may lead
            // by chance, adds none. wasE starts false because the sound opens on A5; A5, E5, A5
            // then gives exactly two changes.
            if ((e > a) != wasE && std::max(a, e) > 0.01) {
                changes << centre;
                wasE = e > a;
            }
        }
        // Must come before the indexing below: a failed QCOMPARE returns from the test, so
        // changes[0] and changes[1] are read only when they exist.
        QCOMPARE(changes.size(), 2);
        QVERIFY2(std::abs(changes[0] - 0.252) <= 0.010, QByteArray::number(changes[0]));
        QVERIFY2(std::abs(changes[1] - 0.482) <= 0.010, QByteArray::number(changes[1]));
        QVERIFY2(std::abs(lastSound - 0.81) <= 0.015, QByteArray::number(lastSound));

        // Held to about 0.72 s, then roughly linear: half way down half way through.
        const double held = amplitude(880, at(0.70), 240);
        // 0.765 s is midway between 0.72 s and 0.81 s; taking off 120 samples centres the window
        // there. Half amplitude is about -6 dB, so the 1.5 dB tolerance accepts ratios from
        // roughly 0.42 to 0.59.
        const double halfway = amplitude(880, at(0.765) - 120, 240);
        QVERIFY2(std::abs(dB(halfway / held) - dB(0.5)) <= 1.5,
                 QByteArray::number(dB(halfway / held)));
    }

    void overall() {
        double sum = 0, squares = 0;
        for (double v : m_x) {
            sum += v;
            squares += v * v;
        }
        const double rms = dB(std::sqrt(squares / m_x.size()));
        QVERIFY2(std::abs(rms + 13.8) <= 0.3, QByteArray::number(rms));
        // Multiplying by 32768 returns to 16-bit steps, so the mean may be off zero by less than 5
        // of them.
        QVERIFY2(std::abs(sum / m_x.size()) * 32768 < 5, "not centred on zero");
        // The sound doesn't start from zero: its first two samples must lie between -210 and -130
        // steps.
        for (int i = 0; i < 2; ++i)
            QVERIFY2(std::abs(m_x[i] * 32768 + 170) <= 40, QByteArray::number(m_x[i] * 32768));
        // The last 20 samples must be almost silent. The unsigned subtraction relies on m_x
        // holding at least 20 samples, which the count checked in initTestCase ensures.
        for (std::size_t i = m_x.size() - 20; i < m_x.size(); ++i)
            QVERIFY2(std::abs(m_x[i] * 32768) <= 40, QByteArray::number(m_x[i] * 32768));
    }
};

TOCKLY_TEST_MAIN(TestChime)
#include "tst_chime.moc"
