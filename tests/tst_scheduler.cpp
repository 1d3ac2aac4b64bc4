// The reminder scheduler: planning, stopping, rejection and the one-shot check.

#include "support/BoxWatcher.h"
#include "support/ClockDriver.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/clock/Clock.h"
#include "platform/timeformat/TimeFormat.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QtTest>

using platform::TimeFormatter;

// Plans reminders through the main form and checks when they fire, on a clock that the tests set
// by hand. A test picks a time, clicks the start button, moves the clock and ticks the form's
// timers itself, so nothing waits for real time to pass. Results are read from the button, the
// status label, the timer's state and notice_time, which holds the planned time as formatted text.
// A BoxWatcher has to exist before the step that brings up a message box, because the tests read
// the box from it afterwards.
class TestScheduler : public QObject, private ClockDriver {
    Q_OBJECT
private:
    // One button does both jobs: a click while a reminder is planned stops it.
    void pressStart() { Form1->Button_run_notification->click(); }
    QString status() const { return Form1->Label_status->text(); }
    QString button() const { return Form1->Button_run_notification->text(); }

private slots:
    void init()
    {
        // The test clock must be in place before the forms are made, because the picker takes its
        // time from the clock at that moment.
        install();
        TimeFormatter::setPatternForTest("%H:%M:%S");
        app::createForms();
        // notice_time does not belong to the form, so making new forms would leave the previous
        // test's text in it.
        notice_time.clear();
    }
    void cleanup()
    {
        tearDown();
        // A box still open here would belong to the finished test and disturb the next one.
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    void planShowsTimeAndStartsCheck()
    {
        pick(QTime(14, 30, 0));
        Form1->Edit1->setText(QStringLiteral("tea"));
        pressStart();
        QCOMPARE(button(), QStringLiteral("Stop"));
        QCOMPARE(status(), QStringLiteral("notification is planned at 14:30:00"));
        QVERIFY(Form1->Timer1->enabled());
        QCOMPARE(notice_time, QByteArray("14:30:00"));
        QCOMPARE(Form1->notice_text, QStringLiteral("tea"));
    }

    void stopKeepsPlannedValues()
    {
        pick(QTime(14, 30, 0));
        pressStart();
        // The first click turned the button into "Stop", so this one ends the reminder.
        pressStart();
        QCOMPARE(button(), QStringLiteral("Start"));
        QCOMPARE(status(), QStringLiteral("reminder stopped"));
        QVERIFY(!Form1->Timer1->enabled());
        // Stopping switches the timer off but does not clear the planned text.
        QCOMPARE(notice_time, QByteArray("14:30:00"));
    }

    void timeAndTextReadOnlyAtStart()
    {
        pick(QTime(8, 0, 0));
        Form1->Edit1->setText(QStringLiteral("first"));
        pressStart();
        pick(QTime(9, 15, 0));
        Form1->Edit1->setText(QStringLiteral("second"));
        // Changing the picker and the edit field after Start must leave the running reminder as it
        // was.
        QCOMPARE(notice_time, QByteArray("08:00:00"));
        QCOMPARE(Form1->notice_text, QStringLiteral("first"));
        QVERIFY(status().endsWith(QLatin1String("08:00:00")));
        pressStart(); // stop
        pressStart(); // and start again: read anew
        QCOMPARE(notice_time, QByteArray("09:15:00"));
        QCOMPARE(Form1->notice_text, QStringLiteral("second"));
    }

    // The clock as the program reads it: when Start is pressed (the first reading), then at
    // each check. The reminder fires at the check given, and at that one only.
    void firesOnceWhenDue_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QTime>("planned");
        QTest::addColumn<QList<QDateTime>>("clock");
        QTest::addColumn<int>("firesAt"); // index into clock; -1: not at all

        const QDate day(2026, 6, 10);
        // The day offset comes last: at(9, 0, 0, 5, 2) is 09:00:00.005 on 12 June.
        const auto at = [day](int h, int m, int s, int ms = 0, int days = 0) {
            return QDateTime(day.addDays(days), QTime(h, m, s, ms), Qt::UTC);
        };
        const QByteArray hms("%H:%M:%S");
        const QTime planned(14, 30, 0);

        // Start reads 14:29:50, the check at 14:29:59.500 is too early, and the one at
        // 14:30:00.005 fires: index 2.
        QTest::newRow("on its second") << hms << planned
                                       << QList{at(14, 29, 50), at(14, 29, 59, 500), at(14, 30, 0, 5)} << 2;
        QTest::newRow("a check skipped over its second")
            << hms << planned << QList{at(14, 29, 50), at(14, 29, 59, 500), at(14, 30, 1, 5), at(14, 30, 1, 505)} << 2;
        QTest::newRow("a stall of minutes") << hms << planned
                                            << QList{at(14, 29, 50), at(14, 29, 59, 500), at(14, 34, 12, 5)} << 2;
        QTest::newRow("the clock set 30 minutes forward")
            << hms << planned << QList{at(14, 10, 0), at(14, 20, 0, 5), at(14, 50, 0, 5)} << 2;
        QTest::newRow("asleep for two days")
            << hms << planned << QList{at(10, 0, 0), at(10, 0, 0, 500), at(9, 0, 0, 5, 2), at(14, 30, 0, 5, 2)} << 2;
        // Start at 15:00 plans for 14:30 on 11 June. Waking at 10:00 on 12 June is past that, so
        // it fires although 10:00 is earlier in the day than 14:30. Comparing times of day alone
        // would miss it.
        QTest::newRow("asleep from after its time to the day after next")
            << hms << planned << QList{at(15, 0, 0), at(15, 0, 0, 500), at(10, 0, 0, 0, 2)} << 2;
        // Here 10:00 on 11 June is still before the planned moment, so the reminder waits until
        // index 4.
        QTest::newRow("asleep from after its time to the next morning")
            << hms << planned
            << QList{at(15, 0, 0), at(15, 0, 0, 500), at(10, 0, 0, 0, 1), at(14, 29, 59, 500, 1), at(14, 30, 0, 5, 1)}
            << 4;
        // Midnight is ten seconds after Start but on the next date, and the check that finds it
        // due comes 1.1 seconds late.
        QTest::newRow("midnight between two checks")
            << hms << QTime(0, 0, 0) << QList{at(23, 59, 50), at(23, 59, 59, 600), at(0, 0, 1, 100, 1)} << 2;
        QTest::newRow("the last second of the day missed")
            << hms << QTime(23, 59, 59) << QList{at(23, 59, 50), at(23, 59, 58, 600), at(0, 0, 0, 100, 1)} << 2;
        QTest::newRow("the clock set back before its time")
            << hms << planned
            << QList{at(14, 0, 0), at(14, 10, 0, 5), at(13, 0, 0, 5), at(14, 29, 59, 505), at(14, 30, 0, 5)} << 4;
        // The reminder is spent at index 1, so the second 14:30:00.005 must bring nothing.
        QTest::newRow("the clock set back after it fired")
            << hms << planned << QList{at(14, 29, 59), at(14, 30, 0, 5), at(14, 0, 0, 5), at(14, 30, 0, 5), at(14, 31, 0)}
            << 1;
        QTest::newRow("already past at Start: the next day")
            << hms << planned
            << QList{at(15, 0, 0), at(15, 0, 0, 500), at(23, 59, 59, 505), at(0, 0, 0, 5, 1), at(14, 29, 59, 505, 1),
                     at(14, 30, 0, 5, 1)}
            << 5;
        QTest::newRow("Start within its second") << hms << planned << QList{at(14, 30, 0, 300), at(14, 30, 0, 505)} << 1;
        // Start came within the planned second, but no check did. Unlike a second skipped after an
        // earlier Start, this one counts as past, and the reminder waits for the next day.
        QTest::newRow("Start within its second, the first check after it")
            << hms << planned << QList{at(14, 30, 0, 900), at(14, 30, 1, 5), at(14, 31, 0, 5)} << -1;

        // In a zone with daylight saving: the clock skips 02:00-03:00 on 29 March and shows
        // 02:00-03:00 twice on 25 October. The readings step on by real time.
        const QTimeZone berlin("Europe/Berlin");
        // 9.5 seconds on, the clock shows 01:59:59.500; after 10 seconds it shows 03:00:00. 02:30
        // does not occur that day, and the reminder fires at the first check after the gap.
        const QDateTime springEve(QDate(2026, 3, 29), QTime(1, 59, 50), berlin);
        QTest::newRow("the hour skipped in spring")
            << hms << QTime(2, 30, 0) << QList{springEve, springEve.addMSecs(9500), springEve.addMSecs(10000)} << 2;
        const QDateTime autumnEve(QDate(2026, 10, 25), QTime(1, 59, 50), berlin);
        // 1810 seconds after 01:59:50 is the first 02:30:00. The last reading, 3600 seconds later,
        // shows 02:30:00 again in winter time and must not fire.
        const QDateTime firstPass = autumnEve.addSecs(30 * 60 + 10); // 02:30:00 summer time
        QTest::newRow("the hour repeated in autumn")
            << hms << QTime(2, 30, 0)
            << QList{autumnEve, firstPass.addMSecs(-500), firstPass.addMSecs(5), firstPass.addSecs(3600).addMSecs(5)} << 2;

        // The time format decides what "its second" is, as the clock shows it.
        QTest::newRow("12-hour with AM/PM") << QByteArray("%I:%M:%S %p") << planned
                                            << QList{at(2, 0, 0), at(2, 30, 0, 5), at(14, 30, 0, 900)} << 2;
        // Without seconds in the format, 14:30 covers the whole minute, so a check at 14:30:42 is
        // still on time.
        QTest::newRow("no seconds: the whole minute")
            << QByteArray("%H:%M") << planned << QList{at(14, 29, 0), at(14, 29, 59), at(14, 30, 42)} << 2;
        QTest::newRow("no seconds: Start within the minute")
            << QByteArray("%H:%M") << planned << QList{at(14, 30, 40), at(14, 30, 40, 500)} << 1;
        // 29 bytes formatted: notice_time keeps the first 20, which end before the
        // seconds; the reminder still waits for its own second.
        QTest::newRow("longer than 20 bytes")
            << QByteArray("time is %H hours %M:%S") << QTime(14, 30, 30)
            << QList{at(14, 30, 0), at(14, 30, 29, 505), at(14, 30, 30, 200)} << 2;
    }

    void firesOnceWhenDue()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QTime, planned);
        QFETCH(QList<QDateTime>, clock);
        QFETCH(int, firesAt);
        TimeFormatter::setPatternForTest(pattern);
        pick(planned);
        // The first reading must be set before Start is pressed, as it decides whether the time is
        // due today or tomorrow.
        m_clock.set(clock[0]);
        pressStart();
        QVERIFY(notice_time.size() <= 20);
        QVERIFY(Form1->Timer1->enabled());

        QList<int> fired;
        for (int i = 1; i < clock.size(); ++i) {
            m_clock.set(clock[i]);
            // A new watcher for each check, so that a box seen here was brought by this check.
            BoxWatcher watcher;
            Form1->Timer1->tickNow();
            if (watcher.seen.isEmpty())
                continue;
            // Collects the index of every check that fired. A reminder that comes early, late or
            // twice then shows up in the one comparison after the loop.
            fired << i;
            QCOMPARE(watcher.seen[0].title, QStringLiteral("Notification"));
            QVERIFY(!Form1->Timer1->enabled());
            QVERIFY(!Form3->isVisible());
            QCOMPARE(button(), QStringLiteral("Start"));
            QCOMPARE(status(), QStringLiteral("reminder is executed"));
        }
        QCOMPARE(fired, firesAt < 0 ? QList<int>{} : QList<int>{firesAt});
        if (firesAt < 0)
            QVERIFY(Form1->Timer1->enabled()); // still planned, for the next day
    }

    void rejectedTimeChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        // Neither pattern has a % field, so the formatted time is the pattern itself, whatever the
        // picker holds.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("separators only") << QByteArray("::");
    }

    void rejectedTimeChangesNothing()
    {
        QFETCH(QByteArray, pattern);
        Form1->Edit1->setText(QStringLiteral("not taken"));
        TimeFormatter::setPatternForTest(pattern);
        BoxWatcher watcher;
        pressStart();
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].title, QStringLiteral("Error"));
        QCOMPARE(watcher.seen[0].text, QStringLiteral("Time of the notification is entered incorrectly"));
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QCOMPARE(button(), QStringLiteral("Start"));
        QCOMPARE(status(), QStringLiteral("empty"));
        QVERIFY(!Form1->Timer1->enabled());
        // The edit field has text, but it isn't taken over when the time is rejected.
        QVERIFY(Form1->notice_text.isEmpty());
        QCOMPARE(notice_time, pattern); // the rejected text stays, unread
    }

    void clockInCaption()
    {
        QCOMPARE(Form1->caption(), QStringLiteral("Tockly"));
        m_clock.setTime(QTime(7, 5, 9));
        Form1->Timer2->tickNow();
        QCOMPARE(Form1->caption(), QStringLiteral("07:05:09"));
        // The format is looked up at each tick: the clock stands still, yet the caption gains its
        // AM.
        TimeFormatter::setPatternForTest("%I:%M:%S %p");
        Form1->Timer2->tickNow();
        QCOMPARE(Form1->caption(), QStringLiteral("07:05:09 AM"));
    }

    void pickerHoldsCreationTime()
    {
        QCOMPARE(Form1->DateTimePicker1->dateTime().time(), QTime(9, 0, 0));
        // The clock moves to 09:00:05 while the picker stays at the time of its creation. Start
        // therefore plans 09:00:00, not the current time.
        m_clock.advance(5000);
        pressStart();
        QCOMPARE(notice_time, QByteArray("09:00:00"));
    }
};

TOCKLY_TEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
