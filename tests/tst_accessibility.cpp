// What a screen reader gets from the windows: a name and a role for every control, and
// the reminder's box as a focused dialog whose text can be read.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "about/Unit2.h"
#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/clock/Clock.h"
#include "platform/timeformat/TimeFormat.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// One shortcoming found by walk(): the control as "objectName/className", or "?" where no QObject
// stands behind it, and what it lacks.
struct Problem {
    QString where;
    QString what;
};

// Every visible control under the window, with what a screen reader would lack there.
// Plain filled rectangles carry nothing to announce and are left out, as are the bare
// containers that only hold controls.
void walk(QAccessibleInterface* iface, QList<Problem>& problems, QStringList& visited)
{
    // Depth first: a control is recorded before its children. Findings are collected rather than
    // asserted here, so one run reports all the faulty controls of a window.
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // Skipping an invisible child skips everything below it too, so the window must be shown
        // before the walk.
        if (!child || child->state().invisible)
            continue;
        QObject* object = child->object();
        const QString where = object ? object->objectName() + u'/' + QLatin1String(object->metaObject()->className())
                                     : QStringLiteral("?");
        // Only a Client that cannot take focus and has children counts as a bare container. One
        // without children is still checked, and needs a name.
        const bool container = child->role() == QAccessible::Client && !child->state().focusable &&
                               child->childCount() > 0;
        const bool decorative = container || (object && object->inherits("platform::Shape"));
        if (!decorative) {
            visited << where;
            if (child->text(QAccessible::Name).trimmed().isEmpty())
                problems.append({where, QStringLiteral("no name")});
            const QAccessible::Role role = child->role();
            // The generic Client role is tolerated on a control that cannot take focus; on a
            // focusable one it would leave the user without a hint of what the control does.
            if (role == QAccessible::NoRole || (child->state().focusable && role == QAccessible::Client))
                problems.append({where, QStringLiteral("no role of its own")});
        }
        // Runs for decorative items as well: a container is not reported itself, but the controls
        // inside it must be.
        walk(child, problems, visited);
    }
}

QString describe(const QList<Problem>& problems)
{
    QStringList lines;
    for (const Problem& p : problems)
        lines << p.where + QLatin1String(": ") + p.what;
    return lines.join(u'\n');
}

// Any text the box offers: its own name and description, and those of its parts.
QStringList textsOf(QAccessibleInterface* iface)
{
    // Empty texts are kept, and invisible parts are not filtered out; the caller only asks whether
    // one entry equals the expected text.
    QStringList texts{iface->text(QAccessible::Name), iface->text(QAccessible::Description)};
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i))
            texts += textsOf(child);
    return texts;
}

} // namespace

// Each test, and each data row, gets newly created forms under a fixed clock and time format. The
// clock stands at 9:00:00 until a test moves it, and the tests call tickNow() themselves instead
// of waiting for a timer.
class TestAccessibility : public QObject {
    Q_OBJECT
private:
    platform::TestClock m_clock;

private slots:
    void init()
    {
        // Clock and pattern are in place before the forms are created, so that the forms never see
        // the machine's own time or format.
        platform::Clock::setInstance(&m_clock);
        m_clock.set(QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0)));
        platform::TimeFormatter::setPatternForTest("%H:%M:%S");
        app::createForms();
        // This lives outside the forms, so recreating them does not reset it; without the
        // clearing, a time from an earlier test could carry over.
        notice_time.clear();
    }
    void cleanup()
    {
        // The reverse of init(): the forms go while the test clock is still installed, then
        // pattern and clock are put back.
        app::destroyForms();
        platform::TimeFormatter::setPatternForTest({});
        platform::Clock::setInstance(nullptr);
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    void everyControlHasNameAndRole_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("minimumControls");
        // The numbers are lower bounds on the controls visited, so adding a control does not break
        // the test.
        QTest::newRow("main window") << QStringLiteral("Form1") << 14;
        QTest::newRow("About") << QStringLiteral("Form2") << 6;
    }
    void everyControlHasNameAndRole()
    {
        QFETCH(QString, form);
        QFETCH(int, minimumControls);
        QWidget* window = form == QLatin1String("Form1") ? static_cast<QWidget*>(Form1) : Form2;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Let the clock give the main window its time caption: the name must not be that.
        Form1->Timer2->tickNow();

        // The window itself is checked here, because walk() looks only at what is below it.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
        QVERIFY(iface);
        QCOMPARE(iface->role(), form == QLatin1String("Form1") ? QAccessible::Window : QAccessible::Dialog);
        QVERIFY(!iface->text(QAccessible::Name).isEmpty());
        if (form == QLatin1String("Form1"))
            QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Tockly"));

        QList<Problem> problems;
        QStringList visited;
        walk(iface, problems, visited);
        QVERIFY2(problems.isEmpty(), qPrintable(describe(problems)));
        // Without this, a walk that found nothing would have no problems to report and would pass.
        QVERIFY2(visited.size() >= minimumControls, qPrintable(visited.join(u' ')));
        window->hide();
    }

    // The controls whose labels are not their buddies: a screen reader would read them
    // as bare fields without a name set on them.
    void fieldsAreNamedAfterTheirLabels()
    {
        auto nameOf = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        // Compared with the label's current text, not a literal, so rewording a label without
        // renaming its field fails here.
        QCOMPARE(nameOf(Form1->DateTimePicker1), Form1->Label1->text());
        QCOMPARE(nameOf(Form1->Edit1), Form1->Label2->text());
        QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Edit1)->role(), QAccessible::EditableText);
        QCOMPARE(nameOf(Form2->Label2), makerHomePageCaption());
        QCOMPARE(QAccessible::queryAccessibleInterface(Form2->Label2)->text(QAccessible::Description),
                 QStringLiteral("Visit website"));
    }

    void reminderBoxIsFocusedReadableDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The same string is expected back, tags included: the user's text must be offered as
        // typed, not interpreted as markup.
        QTest::newRow("own text") << QStringLiteral("Call <b>Anna</b> back") << QStringLiteral("Call <b>Anna</b> back");
        QTest::newRow("empty") << QString() << QStringLiteral("You had planned to do something");
    }
    void reminderBoxIsFocusedReadableDialog()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Form1->checkbox_play_sound->setChecked(false);
        Form1->show();
        // Five seconds after the clock's 9:00:00, so the reminder is still ahead when the start
        // button is clicked.
        Form1->DateTimePicker1->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(9, 0, 5)));
        Form1->Edit1->setText(text);
        Form1->Button_run_notification->click();

        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QStringList texts;
        bool focused = false;
        BoxWatcher watcher;
        // The box can be examined only while it is open, so the callback copies what it finds into
        // the locals above and the checks follow once tickNow() has returned.
        watcher.then([&](QMessageBox* box) {
            // Focus may arrive after the box appears, so this waits for it. Both conditions must
            // hold: the box's window is active, and the focused widget lies inside the box.
            focused = QTest::qWaitFor([box] {
                QWidget* focus = QApplication::focusWidget();
                return QApplication::activeWindow() == box->window() && focus && box->isAncestorOf(focus);
            });
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
            role = iface->role();
            name = iface->text(QAccessible::Name);
            texts = textsOf(iface);
            box->button(QMessageBox::Ok)->click();
        });
        // Moves the clock exactly onto the picked time, then runs a single check; one box is
        // expected from it.
        m_clock.setTime(QTime(9, 0, 5));
        Form1->Timer1->tickNow();

        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY(role == QAccessible::Dialog || role == QAccessible::AlertMessage);
        QCOMPARE(name, QStringLiteral("Notification"));
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(u'|')));
        QVERIFY(focused);
    }
};

// Expands to main(), so it stands outside the class and appears once in the test program.
TOCKLY_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
