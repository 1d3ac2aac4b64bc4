// Windows' time formats, written as pictures in the regional settings: each becomes the
// pattern the clock and the scheduler use, the clock writes the time as Windows would,
// and the picker follows it.

#include "support/TestMain.h"

#include "platform/timeformat/TimeFormat.h"
#include "platform/timeformat/TimePicture.h"

#include <QtTest>

using platform::TimeFormatter;

class TestTimePicture : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TimeFormatter::setPatternForTest(QByteArray()); }

    void pictureWritesTheTime_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("morning"); // 09:05:07
        QTest::addColumn<QString>("evening"); // 21:30:45
        QTest::addColumn<bool>("picker");     // the picker can show it as the clock does
        // The pictures of en-US, de-DE, ko-KR, formats with quoted words and quotes, and a
        // '%' that strftime must not read.
        QTest::newRow("en-US") << "h:mm:ss tt" << "%-I:%M:%S %p" << "9:05:07 AM" << "9:30:45 PM" << true;
        QTest::newRow("de-DE") << "HH:mm:ss" << "%H:%M:%S" << "09:05:07" << "21:30:45" << true;
        QTest::newRow("ko-KR") << "tt h:mm:ss" << "%p %-I:%M:%S" << "AM 9:05:07" << "PM 9:30:45" << true;
        QTest::newRow("quoted words") << "H' Uhr 'm' min 's" << "%-H Uhr %-M min %-S" << "9 Uhr 5 min 7"
                                      << "21 Uhr 30 min 45" << true;
        QTest::newRow("quotes") << "HH'h'mm''ss" << "%Hh%M'%S" << "09h05'07" << "21h30'45" << true;
        QTest::newRow("quote in quotes") << "HH' o''clock' mm" << "%H o'clock %M" << "09 o'clock 05" << "21 o'clock 30"
                                         << true;
        QTest::newRow("percent") << "HH:mm:ss %" << "%H:%M:%S %%" << "09:05:07 %" << "21:30:45 %" << true;
        QTest::newRow("unclosed quote") << "HH:mm:ss' h" << "%H:%M:%S h" << "09:05:07 h" << "21:30:45 h" << true;
    }
    void pictureWritesTheTime()
    {
        QFETCH(QString, picture);
        QFETCH(QString, pattern);
        QFETCH(QString, morning);
        QFETCH(QString, evening);
        QFETCH(bool, picker);

        QCOMPARE(platform::patternOfTimePicture(picture), pattern);
        TimeFormatter::setPatternForTest(pattern.toLatin1());
        QCOMPARE(TimeFormatter::format(QTime(9, 5, 7)), morning);
        QCOMPARE(TimeFormatter::format(QTime(21, 30, 45)), evening);
        const TimeFormatter::PickerFormat shown = TimeFormatter::pickerFormat();
        QCOMPARE(shown.sameAsClock, picker);
        QCOMPARE(shown.locale.toString(QTime(21, 30, 45), shown.displayFormat), evening);
    }
};

TOCKLY_TEST_MAIN(TestTimePicture)
#include "tst_timepicture.moc"
