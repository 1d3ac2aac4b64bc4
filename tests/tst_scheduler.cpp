// The reminder scheduler: planning, stopping, rejection and the one-shot check.

#include "support/BoxWatcher.h"
#include "support/ClockDriver.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/Clock.h"
#include "platform/TimeFormat.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using platform::TimeFormatter;

class TestScheduler : public QObject, private ClockDriver {
    Q_OBJECT
private:
    void pressStart() { Form1->Button_run_notification->click(); }
    QString status() const { return Form1->Label_status->text(); }
    QString button() const { return Form1->Button_run_notification->text(); }

private slots:
    void init()
    {
        install();
        TimeFormatter::setPatternForTest("%H:%M:%S");
        app::createForms();
        notice_time.clear();
    }
    void cleanup()
    {
        tearDown();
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
        pressStart();
        QCOMPARE(button(), QStringLiteral("Start"));
        QCOMPARE(status(), QStringLiteral("reminder stopped"));
        QVERIFY(!Form1->Timer1->enabled());
        QCOMPARE(notice_time, QByteArray("14:30:00"));
    }

    void timeAndTextReadOnlyAtStart()
    {
        pick(QTime(8, 0, 0));
        Form1->Edit1->setText(QStringLiteral("first"));
        pressStart();
        pick(QTime(9, 15, 0));
        Form1->Edit1->setText(QStringLiteral("second"));
        QCOMPARE(notice_time, QByteArray("08:00:00"));
        QCOMPARE(Form1->notice_text, QStringLiteral("first"));
        QVERIFY(status().endsWith(QLatin1String("08:00:00")));
        pressStart(); // stop
        pressStart(); // and start again: read anew
        QCOMPARE(notice_time, QByteArray("09:15:00"));
        QCOMPARE(Form1->notice_text, QStringLiteral("second"));
    }

    void firesOnceOnTheMatchingSecond_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QTime>("planned");
        QTest::addColumn<QList<QTime>>("noMatch");
        QTest::addColumn<QTime>("match");

        QTest::newRow("24-hour") << QByteArray("%H:%M:%S") << QTime(14, 30, 0)
                                 << QList<QTime>{QTime(14, 29, 59, 500), QTime(14, 30, 1), QTime(2, 30, 0)}
                                 << QTime(14, 30, 0, 400);
        QTest::newRow("12-hour with AM/PM") << QByteArray("%I:%M:%S %p") << QTime(14, 30, 0)
                                            << QList<QTime>{QTime(2, 30, 0)} << QTime(14, 30, 0, 900);
        QTest::newRow("no seconds: the whole minute") << QByteArray("%H:%M") << QTime(14, 30, 0)
                                                      << QList<QTime>{QTime(14, 29, 59)} << QTime(14, 30, 42);
        // 29 bytes formatted: notice_time keeps the first 20, which end before the
        // seconds; the reminder still waits for its own second.
        QTest::newRow("longer than 20 bytes") << QByteArray("time is %H hours %M:%S") << QTime(14, 30, 30)
                                              << QList<QTime>{QTime(15, 30, 30), QTime(14, 30, 0), QTime(14, 30, 29)}
                                              << QTime(14, 30, 30, 200);
    }

    void firesOnceOnTheMatchingSecond()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QTime, planned);
        QFETCH(QList<QTime>, noMatch);
        QFETCH(QTime, match);
        TimeFormatter::setPatternForTest(pattern);
        pick(planned);
        pressStart();
        QVERIFY(notice_time.size() <= 20);
        for (const QTime& t : noMatch)
            QVERIFY2(!tickAt(t), qPrintable(t.toString()));
        QVERIFY(Form1->Timer1->enabled());

        m_clock.setTime(match);
        BoxWatcher watcher;
        Form1->Timer1->tickNow();
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].title, QStringLiteral("Notification"));
        QVERIFY(!Form1->Timer1->enabled());
        QVERIFY(!Form3->isVisible());
        QCOMPARE(button(), QStringLiteral("Start"));
        QCOMPARE(status(), QStringLiteral("reminder is executed"));
        // Once: further ticks at the same second do nothing.
        QVERIFY(!tickAt(match));
    }

    void rejectedTimeChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("pattern");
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
        QVERIFY(Form1->notice_text.isEmpty());
        QCOMPARE(notice_time, pattern); // the rejected text stays, unread
    }

    void clockInCaption()
    {
        QCOMPARE(Form1->caption(), QStringLiteral("Tockly"));
        m_clock.setTime(QTime(7, 5, 9));
        Form1->Timer2->tickNow();
        QCOMPARE(Form1->caption(), QStringLiteral("07:05:09"));
        TimeFormatter::setPatternForTest("%I:%M:%S %p");
        Form1->Timer2->tickNow();
        QCOMPARE(Form1->caption(), QStringLiteral("07:05:09 AM"));
    }

    void pickerHoldsCreationTime()
    {
        QCOMPARE(Form1->DateTimePicker1->dateTime().time(), QTime(9, 0, 0));
        m_clock.advance(5000);
        pressStart();
        QCOMPARE(notice_time, QByteArray("09:00:00"));
    }
};

TOCKLY_TEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
