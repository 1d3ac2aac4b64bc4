// Tray mode: Minimize with its question, the icon's hint, click and menu, and the way
// back after a notification; with and without a notification area.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/clock/Clock.h"
#include "platform/timeformat/TimeFormat.h"
#include "platform/tray/TrayIcon.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QtTest>

using platform::TrayIcon;

namespace {

// As the box shows it: three lines, each break one character.
const QString kQuestion = QStringLiteral("The planned reminder is not started. Start?\n"
                                         "Yes \u2013 start and minimize\n"
                                         "No \u2013 only minimize");

} // namespace

// The forms, the clock, the time pattern and the tray's availability are global, so init sets them
// up before a case and cleanup takes them down after it. A case acts through plan and perform and
// reads the result back through state, hint and planned. The states are plain words, so a failed
// comparison prints what was on screen and what was expected.
class TestTray : public QObject {
    Q_OBJECT
private:
    // Stands at 09:00 on 1 January 2026 after init, so the plans for 10:00, 14:30 and 15:00 lie
    // ahead of it. It is a member because Clock keeps a pointer to it until cleanup.
    platform::TestClock m_clock;

    // Looked up anew at each call, because the forms and the icon with them are replaced between
    // cases. The tests emit this object's signals directly, which needs no real notification area
    // and no mouse.
    QSystemTrayIcon* systemIcon() const { return Form1->TrayIcon1->findChild<QSystemTrayIcon*>(); }
    QString hint() const { return Form1->TrayIcon1->hint(); }
    // The timer stands for the reminder: while it is enabled, one is planned.
    bool planned() const { return Form1->Timer1->enabled(); }
    // Presses the same button as "stop" in perform, so it starts a reminder only while none is
    // planned. Called a second time it would stop the first one, not move it.
    void plan(const QTime& time)
    {
        Form1->DateTimePicker1->setDateTime(QDateTime(QDate(2026, 1, 1), time));
        Form1->Button_run_notification->click();
    }
    // The two flags of tray mode, with the stand-in for "hidden" where no tray exists.
    QString state() const
    {
        // This is the flag of the program's own icon object, not what the desktop displays. That
        // is why it can be true while no tray is available, as in "minimized with icon".
        const bool icon = Form1->TrayIcon1->visible();
        // Visibility is asked first because a hidden window can still carry the minimized state.
        // No case expects "nothing shown" or plain "minimized"; they name a wrong state when a
        // comparison fails.
        if (!Form1->isVisible())
            return icon ? QStringLiteral("in tray") : QStringLiteral("nothing shown");
        if (Form1->isMinimized())
            return icon ? QStringLiteral("minimized with icon") : QStringLiteral("minimized");
        return icon ? QStringLiteral("window and icon shown") : QStringLiteral("window shown");
    }
    // Turns a word from a data row into one user action. With an unknown word QFAIL marks the test
    // as failed but returns from this function alone, so the caller runs on to its next check.
    void perform(const QString& name)
    {
        if (name == QLatin1String("minimize"))
            Form1->Button2->click();
        else if (name == QLatin1String("click"))
            emit systemIcon()->activated(QSystemTrayIcon::Trigger);
        else if (name == QLatin1String("double click")) {
            // A double click arrives as two activations, Trigger and then DoubleClick. The row
            // using it expects one click in total, so the second activation must not count.
            emit systemIcon()->activated(QSystemTrayIcon::Trigger);
            emit systemIcon()->activated(QSystemTrayIcon::DoubleClick);
        } else if (name == QLatin1String("right click"))
            emit systemIcon()->activated(QSystemTrayIcon::Context);
        else if (name == QLatin1String("show"))
            Form1->N11->trigger();
        else if (name == QLatin1String("stop"))
            Form1->Button_run_notification->click();
        else
            QFAIL(qPrintable(name));
    }

private slots:
    // The clock, the pattern and the tray's availability are set before the forms are made, so
    // whatever the forms read while being built is already fixed.
    void init()
    {
        platform::Clock::setInstance(&m_clock);
        m_clock.set(QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0)));
        platform::TimeFormatter::setPatternForTest("%H:%M:%S");
        TrayIcon::setAvailableForTest(true);
        // Lives outside the forms, so a time left by an earlier case could outlast them.
        notice_time.clear();
        app::createForms();
        // Keep the preference store out of it.
        Form1->checkbox_play_sound->onClick = nullptr;
        // The handler is taken off first; in the other order this change could still reach it.
        Form1->checkbox_play_sound->setChecked(false);
        Form1->Checkbox_check_run_notifications_when_minimize_program->onClick = nullptr;
        // Checked by default, so Minimize asks its question in any case that neither plans a
        // reminder nor clears this box.
        Form1->Checkbox_check_run_notifications_when_minimize_program->setChecked(true);
        Form1->show();
        // Later checks read the window's state and which form is active, so the window must really
        // be on screen before a case begins.
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    // Undoes init with the forms going first, while the test clock and pattern they use are still
    // in place. The last check catches a box left open, which would otherwise disturb the next
    // case.
    void cleanup()
    {
        app::destroyForms();
        TrayIcon::setAvailableForTest(std::nullopt);
        platform::TimeFormatter::setPatternForTest({});
        platform::Clock::setInstance(nullptr);
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    // The menu is compared as an exact list, so an added or moved entry fails here. The icon must
    // hold the very PopupMenu1 object, which ties the N11 that perform triggers to the menu a user
    // opens.
    void startsWithTheWindowShown()
    {
        QCOMPARE(state(), QStringLiteral("window shown"));
        QCOMPARE(hint(), QStringLiteral("Tockly"));
        QCOMPARE(Form1->N11->text(), QStringLiteral("Show"));
        QCOMPARE(Form1->N21->text(), QStringLiteral("Close"));
        QCOMPARE(Form1->PopupMenu1->actions(), (QList<QAction*>{Form1->N11, Form1->N21}));
        QCOMPARE(systemIcon()->contextMenu(), Form1->PopupMenu1);
        QVERIFY(!systemIcon()->icon().isNull());
    }

    // Each event followed by the state it leads to. A reminder is planned, so Minimize
    // asks nothing.
    void stateTransitions_data()
    {
        // The lists events and states run in parallel, since the test reads states[i] after
        // events[i], so they need the same length. The number in clicks covers the whole row.
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("clicks");

        const QString window = QStringLiteral("window shown");
        const QString tray = QStringLiteral("in tray");
        const QString both = QStringLiteral("window and icon shown");
        QTest::newRow("minimize, show") << true << QStringList{"minimize", "show"} << QStringList{tray, window} << 0;
        // Traced: Minimize hides the window and shows the icon, the first click brings the window
        // back beside the icon, the second changes nothing, Minimize hides it again, and Show
        // removes the icon. That makes two clicks.
        QTest::newRow("click keeps the icon; minimize again; show")
            << true << QStringList{"minimize", "click", "click", "minimize", "show"}
            << QStringList{tray, both, both, tray, window} << 2;
        // Show differs from a click in that it also removes the icon, even when the window is
        // already up.
        QTest::newRow("show while the window is visible")
            << true << QStringList{"minimize", "click", "show"} << QStringList{tray, both, window} << 1;
        QTest::newRow("a double click is one click; the right button none")
            << true << QStringList{"minimize", "right click", "double click"} << QStringList{tray, tray, both} << 1;
        // No notification area: the window waits minimized on the task bar instead.
        QTest::newRow("no tray: minimize, show")
            << false << QStringList{"minimize", "show"} << QStringList{"minimized with icon", window} << 0;
        // The icon object exists without a tray, so its click can still be emitted. It must bring
        // the window out of the minimized state and count as one click.
        QTest::newRow("no tray: minimize, click (a tray host came up)")
            << false << QStringList{"minimize", "click", "minimize", "show"}
            << QStringList{"minimized with icon", both, "minimized with icon", window} << 1;
    }

    void stateTransitions()
    {
        QFETCH(bool, trayAvailable);
        QFETCH(QStringList, events);
        QFETCH(QStringList, states);
        QFETCH(int, clicks);
        // Set again after init has made the forms, so the availability has to be looked up when
        // Minimize runs; a value remembered from creation would fail the rows without a tray.
        TrayIcon::setAvailableForTest(trayAvailable);
        plan(QTime(14, 30, 0));
        // Counts the program's own click signal rather than Qt's activated, which fires twice for
        // a double click and once for the right button.
        QSignalSpy clickSpy(Form1->TrayIcon1, &TrayIcon::click);
        // Given no answer to press, because no box may open here; the check after the loop proves
        // that none did.
        BoxWatcher watcher;
        for (int i = 0; i < events.size(); ++i) {
            perform(events[i]);
            // Compared after each event, so a wrong step stops the row where it happens and can't
            // be hidden by a later one.
            QCOMPARE(state(), states[i]);
        }
        QCOMPARE(clickSpy.size(), clicks);
        QVERIFY(watcher.seen.isEmpty());
        QVERIFY(planned()); // tray mode never touches the reminder
    }

    void clickBringsTheWindowToTheFront()
    {
        // Nothing is planned here, so with the box checked Minimize would open its question, and
        // no watcher stands ready to answer it.
        Form1->Checkbox_check_run_notifications_when_minimize_program->setChecked(false);
        perform(QStringLiteral("minimize"));
        QVERIFY(!platform::Form::activeForm());
        perform(QStringLiteral("click"));
        QCOMPARE(platform::Form::activeForm(), Form1);
    }

    // The question comes only when the box is checked and no reminder is planned.
    void questionOnlyWhenCheckedAndNothingPlanned_data()
    {
        // The four combinations of the two flags. Being asked depends on both, but the hint
        // follows the reminder alone: the planned time when there is one, the program's name when
        // not.
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("reminderPlanned");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("expectedHint");
        QTest::newRow("checked, nothing planned") << true << false << true << QStringLiteral("Tockly");
        QTest::newRow("unchecked, nothing planned") << false << false << false << QStringLiteral("Tockly");
        QTest::newRow("checked, planned")
            << true << true << false << QStringLiteral("Notification is planned at: 14:30:00");
        QTest::newRow("unchecked, planned")
            << false << true << false << QStringLiteral("Notification is planned at: 14:30:00");
    }

    void questionOnlyWhenCheckedAndNothingPlanned()
    {
        QFETCH(bool, checked);
        QFETCH(bool, reminderPlanned);
        QFETCH(bool, asked);
        QFETCH(QString, expectedHint);
        Form1->Checkbox_check_run_notifications_when_minimize_program->setChecked(checked);
        if (reminderPlanned)
            plan(QTime(14, 30, 0));
        BoxWatcher watcher;
        // Prepared in the rows that expect no question too: a box opened by mistake is then closed
        // and counted instead of holding up the test. No is pressed because it leaves the reminder
        // as it was.
        watcher.then(BoxWatcher::press(QMessageBox::No));
        perform(QStringLiteral("minimize"));
        QCOMPARE(watcher.seen.size(), asked ? 1 : 0);
        if (asked) {
            const SeenBox& box = watcher.seen[0];
            QCOMPARE(box.title, QStringLiteral("Reminder is not started"));
            QCOMPARE(box.text, kQuestion);
            // The lines have 43, 24 and 18 characters and the two breaks add one each: 43 + 1 + 24
            // + 1 + 18 = 87. A break stored as two characters would give 89.
            QCOMPARE(box.text.size(), 87);
            QCOMPARE(box.icon, QMessageBox::Question);
            QCOMPARE(box.buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
            QCOMPARE(box.defaultButton, QMessageBox::Yes);
        }
        QCOMPARE(state(), QStringLiteral("in tray"));
        QCOMPARE(hint(), expectedHint);
        QCOMPARE(planned(), reminderPlanned);
    }

    // The answer to the question: Yes starts the reminder (and its hint shows at once),
    // unless the time is rejected; anything else only minimizes.
    void answers_data()
    {
        // Holds either a message box button or a key in one int; the test takes Qt::Key_Escape as
        // the key and anything else as a button.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("expectedHint");
        QTest::addColumn<QString>("expectedStatus");
        const QString question = QStringLiteral("Reminder is not started");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << QByteArray("%H:%M:%S") << QStringList{question}
                             << QStringLiteral("Notification is planned at: 14:30:00")
                             << QStringLiteral("notification is planned at 14:30:00");
        // The pattern has no field for hours, minutes or seconds. This row expects a second box
        // and then the same end as No: in the tray with nothing planned.
        QTest::newRow("Yes, time rejected")
            << int(QMessageBox::Yes) << QByteArray("::") << QStringList{question, QStringLiteral("Error")}
            << QStringLiteral("Tockly") << QStringLiteral("empty");
        QTest::newRow("No") << int(QMessageBox::No) << QByteArray("%H:%M:%S") << QStringList{question}
                            << QStringLiteral("Tockly") << QStringLiteral("empty");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << QByteArray("%H:%M:%S") << QStringList{question}
                             << QStringLiteral("Tockly") << QStringLiteral("empty");
    }

    void answers()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, pattern);
        QFETCH(QStringList, boxes);
        QFETCH(QString, expectedHint);
        QFETCH(QString, expectedStatus);
        platform::TimeFormatter::setPatternForTest(pattern);
        // Sets the time without pressing the start button, so nothing is planned and Minimize has
        // to ask.
        Form1->DateTimePicker1->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(14, 30, 0)));
        bool windowUpDuringError = false;
        BoxWatcher watcher;
        watcher.then(answer == Qt::Key_Escape ? BoxWatcher::key(Qt::Key_Escape)
                                              : BoxWatcher::press(QMessageBox::StandardButton(answer)));
        // Used up in the rejected row alone, where a second box follows the question. It notes the
        // window's state while the error is still open, because by the time Minimize returns the
        // window is hidden in either order.
        watcher.then([&](QMessageBox* box) {
            windowUpDuringError = Form1->isVisible() && !Form1->TrayIcon1->visible();
            box->button(QMessageBox::Ok)->click();
        });
        // Returns after its boxes are closed, so the list of seen boxes is complete on the next
        // line.
        perform(QStringLiteral("minimize"));
        QStringList seen;
        for (const SeenBox& box : watcher.seen)
            seen << box.title;
        QCOMPARE(seen, boxes);
        if (boxes.size() > 1)
            QVERIFY(windowUpDuringError); // the error comes first, then the window hides
        QCOMPARE(state(), QStringLiteral("in tray"));
        QCOMPARE(hint(), expectedHint);
        QCOMPARE(Form1->Label_status->text(), expectedStatus);
        // Among these rows the status differs from "empty" just where Yes was accepted, so it also
        // tells whether a reminder must be planned.
        QCOMPARE(planned(), expectedStatus != QLatin1String("empty"));
    }

    // The hint is written by Minimize alone: starting or stopping a reminder while the
    // icon stays shown leaves it as it was.
    void hintFixedAtMinimize()
    {
        // Minimize writes the 14:30 hint, the click brings the window back but keeps the icon, and
        // the reminder is then stopped with the icon still shown.
        plan(QTime(14, 30, 0));
        perform(QStringLiteral("minimize"));
        perform(QStringLiteral("click"));
        perform(QStringLiteral("stop"));
        // Shows that the stop took effect; without this check an unchanged hint would prove
        // nothing.
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("reminder stopped"));
        QCOMPARE(hint(), QStringLiteral("Notification is planned at: 14:30:00"));

        BoxWatcher watcher;
        // Nothing is planned any more and the box is checked, so this second Minimize asks. After
        // No it writes the hint for the new situation, the bare name.
        watcher.then(BoxWatcher::press(QMessageBox::No));
        perform(QStringLiteral("minimize"));
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(hint(), QStringLiteral("Tockly"));
        perform(QStringLiteral("click"));
        // The opposite direction: a reminder started while the icon is shown must not put its time
        // into the hint.
        plan(QTime(15, 0, 0));
        QCOMPARE(hint(), QStringLiteral("Tockly"));
    }

    void hintIsPlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QStringLiteral("Notification is planned at: 14:30:00");
        // Read as HTML this would lose its tags, turn the entity into a plain ampersand and shrink
        // the two blanks to one, so each of these changes would show.
        QTest::newRow("looks like markup") << QStringLiteral("<b>14:30</b> &amp;  x");
    }

    void hintIsPlainText()
    {
        QFETCH(QString, text);
        Form1->TrayIcon1->setHint(text);
        QCOMPARE(hint(), text);
        const QString toolTip = systemIcon()->toolTip();
        QString shown = toolTip;
        // Makes the same choice as Qt, which draws a tooltip as rich text when it looks like
        // markup. The comparison is thus with what a user reads, and the stored tooltip may be
        // escaped.
        if (Qt::mightBeRichText(toolTip)) {
            QTextDocument document;
            document.setHtml(toolTip);
            shown = document.toPlainText();
        }
        QCOMPARE(shown, text);
    }

    // A reminder due while the window is away: on acknowledgement the window is back
    // (out of the task bar too, where it waited minimized) and the icon gone.
    void notificationAcknowledgedInTray_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<QString>("stateDuringMessage");
        QTest::newRow("tray") << true << QStringLiteral("in tray");
        QTest::newRow("no tray") << false << QStringLiteral("minimized with icon");
    }

    void notificationAcknowledgedInTray()
    {
        QFETCH(bool, trayAvailable);
        QFETCH(QString, stateDuringMessage);
        TrayIcon::setAvailableForTest(trayAvailable);
        plan(QTime(10, 0, 0));
        perform(QStringLiteral("minimize"));
        QString during;
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* box) {
            // Read while the message is still open, because acknowledging it brings the window
            // back.
            during = state();
            box->button(QMessageBox::Ok)->click();
        });
        // A quarter of a second past the planned time, so the reminder has to fire without an
        // exact match to the millisecond. The clock must be moved before the tick that reads it.
        m_clock.setTime(QTime(10, 0, 0, 250));
        // Runs the timer's check at once instead of waiting for it, and returns after the message
        // has been answered.
        Form1->Timer1->tickNow();
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(during, stateDuringMessage);
        QVERIFY(!Form3->isVisible());
        QCOMPARE(state(), QStringLiteral("window shown"));
        // The open message had disabled the main window; a window that came back still disabled
        // would look right but take no input.
        QVERIFY(Form1->isEnabled());
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("reminder is executed"));
    }
};

TOCKLY_TEST_MAIN(TestTray)
#include "tst_tray.moc"
