// The time in the user's own format, locale by locale: the picker reads as the clock in
// the caption, takes a time typed in that format, and the reminder planned from it is
// stored, shown and fired at that very second.

#include "support/BoxWatcher.h"
#include "support/ClockDriver.h"
#include "support/Keys.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/clock/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/timeformat/TimeFormat.h"

#include <QDateTimeEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <clocale>

using platform::TimeFormatter;

namespace {

// Runs the scope in a locale as the program would start in it: LC_ALL in the environment,
// then the C library set from the environment.
class EnvironmentLocale {
public:
    explicit EnvironmentLocale(const QByteArray& name)
        : m_savedEnv(qgetenv("LC_ALL")), m_hadEnv(qEnvironmentVariableIsSet("LC_ALL")),
          m_savedLocale(std::setlocale(LC_ALL, nullptr))
    {
        qputenv("LC_ALL", name);
        m_ok = std::setlocale(LC_ALL, "") != nullptr;
        TimeFormatter::reload();
    }
    ~EnvironmentLocale()
    {
        if (m_hadEnv)
            qputenv("LC_ALL", m_savedEnv);
        else
            qunsetenv("LC_ALL");
        std::setlocale(LC_ALL, m_savedLocale.constData());
        TimeFormatter::reload();
    }
    bool ok() const { return m_ok; }

private:
    QByteArray m_savedEnv;
    bool m_hadEnv;
    QByteArray m_savedLocale;
    bool m_ok = false;
};

const QTime kSamples[] = {QTime(0, 0, 0), QTime(9, 5, 7), QTime(12, 0, 0), QTime(14, 30, 5), QTime(23, 59, 59)};

} // namespace

class TestTimeFormats : public QObject, private ClockDriver {
    Q_OBJECT
private slots:
    void init()
    {
        install();
        notice_time.clear();
    }
    void cleanup()
    {
        tearDown();
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    void plannedInTheLocalesFormat_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("pattern"); // null: the locale's own
        QTest::addColumn<QString>("shown");      // 14:30:05 as the clock shows it
        QTest::addColumn<QByteArray>("noticeTime");

        const auto row = [](const char* name, const char* locale, const char* pattern, const QString& shown,
                            const QByteArray& noticeTime) {
            QTest::newRow(name) << QByteArray(locale) << QByteArray(pattern) << shown << noticeTime;
        };
        row("C", "C", nullptr, QStringLiteral("14:30:05"), "14:30:05");
        row("en_US", "en_US.UTF-8", nullptr, QStringLiteral("02:30:05 PM"), "02:30:05 PM");
        row("de_DE", "de_DE.UTF-8", nullptr, QStringLiteral("14:30:05"), "14:30:05");
        row("zh_CN", "zh_CN.UTF-8", nullptr, QStringLiteral("14\u65f630\u520605\u79d2"),
            QStringLiteral("14\u65f630\u520605\u79d2").toUtf8());
        row("ja_JP", "ja_JP.UTF-8", nullptr, QStringLiteral("14\u664230\u520605\u79d2"),
            QStringLiteral("14\u664230\u520605\u79d2").toUtf8());
        row("ko_KR: a blank after each word", "ko_KR.UTF-8", nullptr, QStringLiteral("14\uc2dc 30\ubd84 05\ucd08"),
            QStringLiteral("14\uc2dc 30\ubd84 05\ucd08").toUtf8());
        row("fa_IR: Persian digits", "fa_IR.UTF-8", nullptr, QStringLiteral("\u06f1\u06f4:\u06f3\u06f0:\u06f0\u06f5"),
            QStringLiteral("\u06f1\u06f4:\u06f3\u06f0:\u06f0\u06f5").toUtf8());
        // Three bytes a digit: the 20 bytes end before the half of the day.
        row("my_MM: Burmese digits and half of the day", "my_MM.UTF-8", nullptr, QStringLiteral("\u1040\u1042:\u1043\u1040:\u1040\u1045 \u100a\u1014\u1031"),
            QStringLiteral("\u1040\u1042:\u1043\u1040:\u1040\u1045 \u100a\u1014\u1031").toUtf8().left(20));
        // Made-up formats. 24 bytes: the 20 end before the seconds.
        row("words between the fields", "C", "%H Stunden %M Minuten %S",
            QStringLiteral("14 Stunden 30 Minuten 05"), "14 Stunden 30 Minute");
        // 23 bytes: the cut at 20 keeps the seconds and a whole 'ü'.
        row("words after the time", "de_DE.UTF-8", "%H:%M:%S Uhr \xc3\xbc" "ber Zeit",
            QStringLiteral("14:30:05 Uhr \u00fcber Zeit"), QByteArray("14:30:05 Uhr \xc3\xbc" "ber Z"));
        // 24 bytes: a three-byte character would straddle byte 20, so the cut ends at 18.
        row("multibyte text at the cut", "zh_CN.UTF-8", "%H:%M:%S \xe6\x97\xb6\xe9\x97\xb4\xe5\x88\xb0\xe4\xba\x86\xe5\x90\x97",
            QStringLiteral("14:30:05 \u65f6\u95f4\u5230\u4e86\u5417"),
            QByteArray("14:30:05 \xe6\x97\xb6\xe9\x97\xb4\xe5\x88\xb0"));
        // 22 bytes: the last character goes, the seconds stay.
        row("AM/PM in Chinese first", "zh_CN.UTF-8", "%p %I\xe6\x97\xb6%M\xe5\x88\x86%S\xe7\xa7\x92",
            QStringLiteral("\u4e0b\u5348 02\u65f630\u520605\u79d2"),
            QStringLiteral("\u4e0b\u5348 02\u65f630\u520605").toUtf8());
    }

    void plannedInTheLocalesFormat()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, pattern);
        QFETCH(QString, shown);
        QFETCH(QByteArray, noticeTime);
        EnvironmentLocale scope(locale);
        QVERIFY2(scope.ok(), locale + " is not installed: scripts/deps.sh generates it");
        if (!pattern.isNull())
            TimeFormatter::setPatternForTest(pattern);
        app::createForms();
        QDateTimeEdit* picker = Form1->DateTimePicker1;

        // The picker reads as the clock in the caption.
        QVERIFY(TimeFormatter::pickerFormat().sameAsClock);
        for (const QTime& t : kSamples) {
            m_clock.setTime(t);
            Form1->Timer2Timer(Form1->Timer2);
            pick(t);
            QCOMPARE(picker->text(), Form1->caption());
        }
        pick(QTime(14, 30, 5));
        QCOMPARE(picker->text(), shown);

        // The time typed as it is shown, from its first field on.
        pick(QTime(7, 59, 53));
        Form1->show();
        QApplication::setActiveWindow(Form1);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        clickIntoPicker(picker, 0);
        typeKeys(picker, shown);
        QCOMPARE(picker->time(), QTime(14, 30, 5));
        QCOMPARE(picker->text(), shown);

        Form1->Button_run_notification->click();
        QCOMPARE(notice_time, noticeTime);
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("notification is planned at ") + QString::fromUtf8(noticeTime));
        // Neither a second early nor the other half of the day; then the second itself.
        QVERIFY(!tickAt(QTime(14, 30, 4, 900)));
        QVERIFY(!tickAt(QTime(2, 30, 5)));
        QVERIFY(tickAt(QTime(14, 30, 5)));
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("reminder is executed"));
        Form1->hide();
    }

    // Every locale of this machine: the picker shows the clock's text, or, where it cannot,
    // plain 24-hour time with a hint that says so; never a garbled character.
    void everyInstalledLocale()
    {
        QProcess list;
        list.start(QStringLiteral("locale"), {QStringLiteral("-a")});
        QVERIFY(list.waitForFinished(10000));
        const QStringList locales = QString::fromLocal8Bit(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!locales.isEmpty());
        for (const QString& name : locales) {
            EnvironmentLocale scope(name.toLocal8Bit());
            if (!scope.ok())
                continue;
            platform::TimePicker picker(nullptr);
            picker.followTimeFormat();
            const bool same = TimeFormatter::pickerFormat().sameAsClock;
            QCOMPARE(picker.toolTip().isEmpty(), same);
            for (const QTime& t : kSamples) {
                picker.setTime(t);
                const QString clock = TimeFormatter::format(t);
                QVERIFY2(!clock.contains(QChar(QChar::ReplacementCharacter)), qPrintable(name));
                QVERIFY2(picker.text() == (same ? clock : t.toString(u"HH:mm:ss")),
                         qPrintable(name + QStringLiteral(": ") + picker.text() + QStringLiteral(" / ") + clock));
            }
        }
    }
};

TOCKLY_TEST_MAIN(TestTimeFormats)
#include "tst_timeformats.moc"
