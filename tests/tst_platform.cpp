// The platform layer: error report, message box, 8-bit time text and the time picker.

#include "support/BoxWatcher.h"
#include "support/Keys.h"
#include "support/TestMain.h"

#include "platform/Application.h"
#include "platform/clock/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/dialogs/ErrorReport.h"
#include "platform/dialogs/Exception.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/dialogs/MessageBoxText.h"
#include "platform/timeformat/TimeFormat.h"
#include "platform/clock/Timer.h"

#include <QAccessible>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <functional>
#include <limits>
#include <memory>

using namespace platform;

namespace {

// An object whose event handler fails, as a handler of the program can.
class FailingReceiver : public QObject {
public:
    // Counts the events that reached the failing branch, so a test can tell that the handler ran
    // again after its first failure.
    int handled = 0;
    bool event(QEvent* event) override
    {
        // Events of other types keep their normal handling; just the posted User event fails.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Counted before the throw, because nothing after it runs.
        ++handled;
        throw Exception(QStringLiteral("Handler failed"));
    }
};

// Switches LC_ALL for the scope of one test and restores it after.
class LocaleScope {
public:
    // With a null name setlocale() changes nothing and returns the current setting. The next call
    // may overwrite that string, so the byte array has to copy it before the body switches the
    // locale.
    explicit LocaleScope(const char* name) : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale() returns null for a locale the system does not have and leaves the old one in
        // force; ok() passes this on to the test.
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    // The locale belongs to the whole process, so without this the following tests would run in
    // the one chosen here.
    ~LocaleScope() { std::setlocale(LC_ALL, m_saved.constData()); }
    bool ok() const { return m_ok; }

private:
    QByteArray m_saved;
    bool m_ok = false;
};

// Finds the label by the object name that Qt gives it inside a message box. The box must not be
// null; the result is null when no label has that name.
QLabel* boxLabel(QMessageBox* box) { return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); }

} // namespace

// The tests call the platform layer directly, without the program's forms. messageBox() returns
// only once its box is dismissed, so a test sets up its BoxWatcher first: the watcher acts while
// the box is open and keeps what it saw for the checks that follow.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // escapedExceptionIsReported() expects this title on the error box.
    void initTestCase() { Application::setTitle(QStringLiteral("Tockly")); }
    void cleanup()
    {
        // Takes back a pattern the test may have set, so that the next one does not inherit it.
        TimeFormatter::setPatternForTest({});
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    // The rows agree with one comparison: a full stop is added when the last character sorts above
    // it. The colon (0x3A) gets one, while the exclamation mark (0x21), the closing parenthesis
    // (0x29) and the blank (0x20) sort below and do not.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QString("File not found") << QString("File not found.");
        QTest::newRow("digit") << QString("Error 5") << QString("Error 5.");
        QTest::newRow("colon sorts above the full stop") << QString("Missing:") << QString("Missing:.");
        QTest::newRow("non-ASCII letter") << QStringLiteral("Caf\u00e9") << QStringLiteral("Caf\u00e9.");
        QTest::newRow("full stop") << QString("Done.") << QString("Done.");
        QTest::newRow("exclamation mark") << QString("Stop!") << QString("Stop!");
        QTest::newRow("closing parenthesis") << QString("Failed (twice)") << QString("Failed (twice)");
        QTest::newRow("trailing blank") << QString("Oops ") << QString("Oops ");
        // There is no last character to judge, so the text stays empty.
        QTest::newRow("empty") << QString("") << QString("");
    }

    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorReportText(message), shown);
    }

    // The report is an error box titled with the application title, whichever way the
    // exception left the handler; the program goes on after it.
    void escapedExceptionIsReported_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("connected handler") << 0;
        QTest::newRow("event handler, through notify") << 1;
    }

    void escapedExceptionIsReported()
    {
        QFETCH(int, route);
        BoxWatcher watcher;
        FailingReceiver receiver;
        // The interval is one hour, so no tick of its own can add to the count during the test.
        Timer source(nullptr, 3600000, true); // ticked by hand only
        int calls = 0;
        // raise() calls tickNow() with no try block around it, so an exception that
        // connectHandler() let through would leave the test function instead of becoming a report.
        connectHandler(&source, &Timer::tick, &receiver, [&] {
            ++calls;
            throw Exception(QStringLiteral("Handler failed"));
        });
        // The two routes differ in timing: tickNow() runs the handler at once, while a posted
        // event waits for the event loop. The checks after raise() therefore keep retrying instead
        // of looking once.
        auto raise = [&] {
            if (route == 0)
                source.tickNow();
            else
                QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        };
        // Twice: the first report does not stop the second handler from running.
        for (int n = 1; n <= 2; ++n) {
            raise();
            // Retrying runs the event loop, which delivers the posted event of the second route.
            // The second line waits until the box is gone, so that two reports never overlap.
            QTRY_COMPARE(watcher.seen.size(), n);
            QTRY_VERIFY(!BoxWatcher::visibleBox());
        }
        // Each route has its own counter, and both must show one handler run for each of the two
        // raises.
        QCOMPARE(route == 0 ? calls : receiver.handled, 2);
        for (const SeenBox& box : std::as_const(watcher.seen)) {
            QCOMPARE(box.title, QStringLiteral("Tockly"));
            // The exception text ends in a letter, so the report adds the full stop, as
            // fullStopRule() describes.
            QCOMPARE(box.text, QStringLiteral("Handler failed."));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        }
    }

    void textIsPlain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The number of lines the label is expected to lay out, which shows that a break is really
        // drawn and not just present in the text.
        QTest::addColumn<int>("lines");
        QTest::newRow("markup") << QString("<b>x</b>") << QString("<b>x</b>") << 1;
        QTest::newRow("image tag") << QString("<img src=\"/etc/passwd\">") << QString("<img src=\"/etc/passwd\">") << 1;
        QTest::newRow("CR alone") << QString("first\rsecond\rthird") << QString("first\nsecond\nthird") << 3;
        // The pair counts as one break. Turning each character into a break of its own would give
        // three lines with an empty one in the middle.
        QTest::newRow("CR LF is one break") << QString("first\r\nsecond") << QString("first\nsecond") << 2;
        QTest::newRow("LF") << QString("first\nsecond") << QString("first\nsecond") << 2;
    }

    void textIsPlain()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, lines);
        BoxWatcher watcher;
        int shownLines = 0;
        // The label has to be measured while the box is open, so the check runs first and the
        // press on OK after it.
        watcher.then(BoxWatcher::after(
            [&] {
                QLabel* label = boxLabel(BoxWatcher::visibleBox());
                QVERIFY(label);
                QCOMPARE(label->textFormat(), Qt::PlainText);
                // Whole-number division drops any margin smaller than a line: with a spacing of 14
                // pixels, a height of 45 gives 3 lines.
                shownLines = label->sizeHint().height() / label->fontMetrics().lineSpacing();
            },
            BoxWatcher::press(QMessageBox::Ok)));
        // Blocks in the box's own event loop until the watcher presses OK, so the checks below see
        // what was recorded on the way.
        QCOMPARE(messageBox(text, QStringLiteral("Title"), MessageIcon::Information, MessageButtons::Ok), int(IdOk));
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, shown);
        QCOMPARE(shownLines, lines);
    }

    // Every text, however long, gives a box that fits the screen, shows the start of the
    // text with its OK button in view, and is as wide as its title needs in a window
    // manager's title bar. A long text scrolls to its end inside the box, and a box
    // with a megabyte of text lays out no more than a few screenfuls of it to come up.
    void boxFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("styled"); // a style of its own for boxes, as the program sets
        // Whether the test also scrolls to the last line, which means laying out the whole text.
        // Rows with false check the start alone.
        QTest::addColumn<bool>("scrolledToEnd");
        const auto words = [](qsizetype length) {
            static const QString five = QStringLiteral("Kettle plates teapot conscience morning ");
            // The phrase has 40 characters. For 2000 it is repeated 2000 / 40 + 1 = 51 times,
            // giving 2040, and cut back to 2000. The extra repeat covers the remainder that the
            // division drops.
            return five.repeated(length / five.size() + 1).left(length);
        };
        QString lines;
        for (int i = 0; i < 3000; ++i)
            lines += QStringLiteral("line %1\r").arg(i);
        const QString title = QStringLiteral("Notification");
        QTest::newRow("short") << QStringLiteral("Kettle") << title << true << false;
        QTest::newRow("short, long title") << QStringLiteral("Start?") << QStringLiteral("Reminder is not started") << true << false;
        QTest::newRow("2 000") << words(2000) << title << true << true;
        QTest::newRow("3 000") << words(3000) << title << true << true;
        QTest::newRow("3 000 lines") << lines << title << true << true;
        QTest::newRow("100 000") << words(100000) << title << true << true;
        QTest::newRow("100 000, unstyled") << words(100000) << title << false << false;
        QTest::newRow("1 000 000") << words(1000000) << title << true << false;
        // Without a blank there is no place between words to break at, so the text has to be
        // broken inside the word.
        QTest::newRow("one word of 20 000") << QString(20000, u'x') << title << true << true;
        QTest::newRow("short, with a word wider than the box")
            << QStringLiteral("Join at ") + QString(300, u'w') << title << true << true;
    }

    void boxFitsTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(bool, styled);
        QFETCH(bool, scrolledToEnd);
        std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
        setMessageBoxStyle(styled ? style.get() : nullptr);
        // Declared after the style, so it runs before the style is deleted when the function ends,
        // and the box code is not left with a dangling pointer.
        const auto noStyle = qScopeGuard([] { setMessageBoxStyle(nullptr); });

        // Replacing one character for one is enough here, because no row contains CR LF.
        const QString shownText = QString(text).replace(u'\r', u'\n');
        BoxWatcher watcher;
        watcher.then(BoxWatcher::after(
            [&] {
                QMessageBox* box = BoxWatcher::visibleBox();
                const QRect area = box->screen()->availableGeometry();
                // frameGeometry() includes the title bar and borders, and the available area
                // leaves out panels, so the box must fit with its frame into the space that is
                // really free.
                QVERIFY2(area.contains(box->frameGeometry()),
                         qPrintable(QStringLiteral("%1x%2").arg(box->width()).arg(box->height())));
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                QVERIFY(ok && ok->isVisible());
                // mapTo() turns the button's corner into box coordinates. A button can be visible
                // in Qt's sense and still lie outside its box, which this rules out.
                QVERIFY(box->rect().contains(QRect(ok->mapTo(box, QPoint()), ok->size())));

                // A title bar's font is not known to the program, so the check assumes 11 point
                // bold, plus three font heights of room. A title 90 pixels wide in a font 18 high
                // asks for a box of at least 90 + 54 = 144.
                QFont titleFont;
                titleFont.setPointSize(11);
                titleFont.setBold(true);
                const QFontMetrics titleMetrics(titleFont);
                QVERIFY2(box->width() >= titleMetrics.horizontalAdvance(title) + 3 * titleMetrics.height(),
                         qPrintable(QString::number(box->width())));

                // The start of the text, in the box's label or in its scrolling view.
                auto* view = box->findChild<MessageBoxText*>();
                QWidget* shown = view ? static_cast<QWidget*>(view) : boxLabel(box);
                QVERIFY(shown->isVisible());
                QVERIFY(box->rect().contains(QRect(shown->mapTo(box, QPoint()), shown->size())));
                if (!view) {
                    QCOMPARE(boxLabel(box)->text(), shownText);
                    // Leaves just this check; the press on OK that follows it still closes the
                    // box.
                    return;
                }
                QCOMPARE(view->text(), shownText);
                // A screen reader must get the whole text as the name, even though the view has
                // laid out no more than the beginning.
                QAccessibleInterface* read = QAccessible::queryAccessibleInterface(view);
                QVERIFY(read);
                QCOMPARE(read->role(), QAccessible::StaticText);
                QCOMPARE(read->text(QAccessible::Name), shownText);
                QCOMPARE(view->verticalScrollBar()->value(), 0);
                const LineBreaker* lines = view->lines();
                // line() returns the text without its break, so the lines joined together must
                // match the text with its breaks removed.
                const QString flat = QString(text).remove(u'\r'); // the lines without their breaks
                QString start;
                for (qsizetype i = 0; i < qMin<qsizetype>(3, lines->lineCount()); ++i)
                    start += lines->line(i);
                // An empty string is a prefix of every text, so without this the next check could
                // pass with nothing laid out.
                QVERIFY(!lines->line(0).isEmpty());
                QVERIFY2(flat.startsWith(start), qPrintable(start));
                // A few screenfuls at most, however long the text.
                QVERIFY2(lines->charactersLaidOut() <= 16384,
                         qPrintable(QString::number(lines->charactersLaidOut())));

                if (!scrolledToEnd)
                    return;
                QScrollBar* bar = view->verticalScrollBar();
                // Scrolling down lays out more lines, which moves the maximum further away, so one
                // jump to the end may not reach it. The loop goes on until the bar is at its
                // maximum and the layout is complete; the limit of 10000 turns an endless case
                // into a failure.
                for (int i = 0; i < 10000 && (bar->value() != bar->maximum() || !lines->complete()); ++i)
                    bar->setValue(bar->maximum());
                QVERIFY(lines->complete());
                // The bar counts in lines: with 50 lines and a page of 20 the last position is 30,
                // and 30 + 20 is the line count.
                QCOMPARE(bar->value() + bar->pageStep(), lines->lineCount());
                QString end;
                // qMax() keeps the index from going below zero when there are fewer than three
                // lines.
                for (qsizetype i = qMax<qsizetype>(0, lines->lineCount() - 3); i < lines->lineCount(); ++i)
                    end += lines->line(i);
                QVERIFY2(flat.endsWith(end), qPrintable(end));
            },
            BoxWatcher::press(QMessageBox::Ok)));
        QCOMPARE(messageBox(text, title, MessageIcon::Information, MessageButtons::Ok), int(IdOk));
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, shownText);
    }

    void dismissAnswers_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("how"); // 0 Enter, 1 Esc, 2 close box
        QTest::addColumn<int>("answer");
        // The button sets travel through the table as plain integers and are cast back for the
        // call to messageBox().
        const int ok = int(MessageButtons::Ok), yesNo = int(MessageButtons::YesNo);
        QTest::newRow("OK box, Enter") << ok << 0 << int(IdOk);
        QTest::newRow("OK box, Esc") << ok << 1 << int(IdOk);
        QTest::newRow("OK box, close box") << ok << 2 << int(IdOk);
        // Enter takes Yes and Esc takes No, while both give OK in a box with a single button. The
        // table has no close box row for the Yes/No box.
        QTest::newRow("Yes/No box, Enter") << yesNo << 0 << int(IdYes);
        QTest::newRow("Yes/No box, Esc") << yesNo << 1 << int(IdNo);
    }

    void dismissAnswers()
    {
        QFETCH(int, buttons);
        QFETCH(int, how);
        QFETCH(int, answer);
        BoxWatcher watcher;
        watcher.then(how == 0   ? BoxWatcher::key(Qt::Key_Return)
                     : how == 1 ? BoxWatcher::key(Qt::Key_Escape)
                                : BoxWatcher::closeBox());
        QCOMPARE(messageBox(QStringLiteral("Question"), QStringLiteral("Title"), MessageIcon::Question,
                            MessageButtons(buttons)),
                 answer);
        QCOMPARE(watcher.seen.size(), 1);
    }

    // Only the windows that were open and usable when the box came up are disabled,
    // and exactly those are enabled again; a window shown meanwhile stays usable.
    void boxDisablesExactlyTheOpenWindows()
    {
        // One window for each case: open and usable, open but disabled beforehand, and not shown
        // until the box is up.
        QWidget open, alreadyDisabled, later;
        open.show();
        alreadyDisabled.show();
        alreadyDisabled.setEnabled(false);
        auto* laterButton = new QPushButton(QStringLiteral("Press"), &later);
        int laterClicks = 0;
        connect(laterButton, &QPushButton::clicked, [&] { ++laterClicks; });
        QVERIFY(QTest::qWaitForWindowExposed(&open));

        bool openDisabled = false, laterUsable = false;
        BoxWatcher watcher;
        watcher.then(BoxWatcher::after(
            [&] {
                openDisabled = !open.isEnabled();
                // Shown from inside the box's loop, when the open windows have already been
                // disabled.
                later.show();
                QVERIFY(QTest::qWaitForWindowExposed(&later));
                // A real click is counted as well, so the test shows that input reaches the window
                // and not merely that its enabled flag is set.
                QTest::mouseClick(laterButton, Qt::LeftButton);
                laterUsable = later.isEnabled() && laterClicks == 1;
            },
            BoxWatcher::press(QMessageBox::Ok)));
        messageBox(QStringLiteral("Wait"), QStringLiteral("Title"), MessageIcon::None, MessageButtons::Ok);

        QVERIFY(openDisabled);
        QVERIFY(laterUsable);
        QVERIFY(open.isEnabled());
        // Enabling every window on the way out would pass the check before this one and fail here.
        QVERIFY(!alreadyDisabled.isEnabled());
        QVERIFY(later.isEnabled());
    }

    // The box's own loop delivers timer ticks: here a tick is what closes the box.
    void timersTickInsideTheBox()
    {
        // No event loop runs before messageBox() starts its own, so each tick counted below was
        // delivered inside the box.
        Timer timer(nullptr, 10, true);
        int ticks = 0;
        connect(&timer, &Timer::tick, [&] {
            // The count is raised first, so the third tick presses OK. The loop then ends and no
            // later tick is delivered, which leaves the count at exactly 3.
            if (++ticks == 3)
                if (QMessageBox* box = BoxWatcher::visibleBox())
                    box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(messageBox(QStringLiteral("Tick"), QStringLiteral("Title"), MessageIcon::None, MessageButtons::Ok),
                 int(IdOk));
        QCOMPARE(ticks, 3);
    }

    // A clock-aligned timer's next tick is due just after the clock's next multiple of the
    // interval, wherever in the interval it is enabled or ticks.
    void clockAlignedTimer_data()
    {
        QTest::addColumn<int>("clockMs");
        QTest::addColumn<int>("dueInMs");
        // The rows place a tick 5 ms after each multiple of 500. At 300 the next is at 505, 205 ms
        // away; at 504 it is still 505, 1 ms away; at 506 that point has passed and the next is
        // 1005, 499 ms away.
        QTest::newRow("on the second") << 0 << 5;
        QTest::newRow("in the first half") << 300 << 205;
        QTest::newRow("just before the half, inside the margin") << 504 << 1;
        QTest::newRow("just after the half") << 506 << 499;
        QTest::newRow("late in the second") << 999 << 6;
    }
    void clockAlignedTimer()
    {
        QFETCH(int, clockMs);
        QFETCH(int, dueInMs);
        TestClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 59, 59).addMSecs(clockMs)));
        Clock::setInstance(&clock);
        // The clock lives on this function's stack. The guard is declared after it and so runs
        // before it is destroyed, and the installed pointer does not outlive it.
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });

        // Created switched off, so that alignment is already set when enabling computes the first
        // wait.
        Timer timer(nullptr, 500, false);
        timer.setClockAligned(true);
        timer.setEnabled(true);
        // remainingTime() counts real time from the start: allow for a slow machine.
        QVERIFY2(timer.remainingTime() <= dueInMs && timer.remainingTime() >= dueInMs - 50,
                 qPrintable(QString::number(timer.remainingTime())));
        // The shortened first wait must not show: interval() still gives the configured value.
        QCOMPARE(timer.interval(), 500);

        // Each tick takes the phase from the clock again.
        clock.setTime(QTime(10, 0, 0, 250));
        QSignalSpy ticks(&timer, &Timer::tick);
        // Waits in real time. The longest first wait in the table is 499 ms, so a second is
        // enough.
        QVERIFY(ticks.wait(1000));
        QVERIFY(timer.enabled());
        // The clock now reads 250 ms past the second, so the next tick is due at 505, which is 255
        // ms away. As above, 50 ms are allowed for a slow machine.
        QVERIFY(timer.remainingTime() <= 255 && timer.remainingTime() >= 205);
        timer.setEnabled(false);
        // As with a QTimer, -1 means that no tick is pending.
        QCOMPARE(timer.remainingTime(), -1);
    }

    void ansiCut_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Nineteen one-byte characters leave a single byte below the limit of 20, so whatever
        // follows decides how the cut falls.
        const QString nineteen = QStringLiteral("0123456789012345678");
        QTest::newRow("UTF-8, short") << QByteArray("C.UTF-8") << QStringLiteral("12:30:00") << QByteArray("12:30:00");
        // The added letter would take bytes 20 and 21. It is dropped whole and 19 bytes remain, as
        // half a character would be unreadable.
        QTest::newRow("UTF-8, two-byte char would straddle byte 20")
            << QByteArray("C.UTF-8") << nineteen + QStringLiteral("\u00e9") << nineteen.toLatin1();
        // Here 18 + 2 bytes reach the limit exactly, so the letter stays and the x after it goes.
        QTest::newRow("UTF-8, two-byte char ends at byte 20")
            << QByteArray("C.UTF-8") << nineteen.left(18) + QStringLiteral("\u00e9x")
            << (nineteen.left(18) + QStringLiteral("\u00e9")).toUtf8();
        // 18 + 3 bytes would be 21, so the whole character is dropped and the result is two bytes
        // short of the limit.
        QTest::newRow("UTF-8, three-byte char at byte 19")
            << QByteArray("C.UTF-8") << nineteen.left(18) + QStringLiteral("\u20ac") << nineteen.left(18).toLatin1();
        QTest::newRow("UTF-8, long ASCII cut at 20")
            << QByteArray("C.UTF-8") << QStringLiteral("time is 14 hours 30:00") << QByteArray("time is 14 hours 30:");
        QTest::newRow("C locale, missing char becomes ?")
            << QByteArray("C") << QStringLiteral("14\u520630") << QByteArray("14?30");
    }

    void ansiCut()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        LocaleScope scope(locale.constData());
        // Stops when the system lacks the locale, since the conversion would otherwise be tested
        // in a different encoding.
        QVERIFY2(scope.ok(), locale.constData());
        const QByteArray ansi = toAnsi(text, 20);
        QCOMPARE(ansi, bytes);
        // Whatever was kept reads back as whole characters.
        QVERIFY(!fromAnsi(ansi).contains(QChar(QChar::ReplacementCharacter)));
        // In the C locale a character may have become a question mark, so the result need not be a
        // beginning of the text.
        if (locale != "C")
            QVERIFY(text.startsWith(fromAnsi(ansi)));
    }

    // The picker shows the time exactly as the formatter writes it, or, where it cannot,
    // plain 24-hour time and a hint that says so.
    void pickerShowsTheFormattersText_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<bool>("sameAsClock");
        QTest::newRow("%r") << QByteArray("%r") << true;
        QTest::newRow("%T") << QByteArray("%T") << true;
        QTest::newRow("%H:%M") << QByteArray("%H:%M") << true;
        QTest::newRow("%I:%M:%S %p") << QByteArray("%I:%M:%S %p") << true;
        QTest::newRow("unpadded, lower-case am/pm") << QByteArray("%-I.%M.%S %P") << true;
        QTest::newRow("zone: none for a time of day") << QByteArray("%Z %I:%M:%S %p") << true;
        QTest::newRow("letters and quotes") << QByteArray("%H h %M 'min' %S") << true;
        QTest::newRow("non-ASCII text") << QByteArray("%H:%M:%S Uhr \xc3\xbc" "ber Zeit") << true;
        QTest::newRow("CJK text") << QByteArray("%H\xe6\x97\xb6%M\xe5\x88\x86%S\xe7\xa7\x92") << true;
        // From here on the rows are patterns the picker cannot reproduce, so it falls back to
        // plain 24-hour time.
        QTest::newRow("hours padded with a blank") << QByteArray("%k:%M:%S") << false;
        QTest::newRow("a date") << QByteArray("%d %H:%M:%S") << false;
        QTest::newRow("no field at all") << QByteArray("::") << false;
    }

    void pickerShowsTheFormattersText()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(bool, sameAsClock);
        LocaleScope scope("C.UTF-8");
        TimeFormatter::setPatternForTest(pattern);
        TimePicker picker(nullptr);
        // Takes up the pattern in force at this moment, so the pattern has to be set before it.
        picker.followTimeFormat();
        QVERIFY(!(picker.displayedSections() & QDateTimeEdit::DateSections_Mask));
        QCOMPARE(TimeFormatter::pickerFormat().sameAsClock, sameAsClock);
        // The tooltip is the hint about the fallback, so it must be empty exactly when the picker
        // matches the clock.
        QCOMPARE(picker.toolTip().isEmpty(), sameAsClock);
        // The times cover leading zeros, the afternoon, the hour after midnight and the hour after
        // noon; the last two both read 12 on a 12-hour clock and differ just in AM and PM.
        for (const QTime& time : {QTime(9, 5, 7), QTime(14, 30, 0), QTime(0, 0, 59), QTime(12, 1, 2)}) {
            picker.setTime(time);
            QCOMPARE(picker.text(), sameAsClock ? TimeFormatter::format(time) : time.toString(u"HH:mm:ss"));
        }
    }

    // A time of day has no zone: the clock writes none, and leaves no blank for it.
    void clockWritesNoZone_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("zone first") << QByteArray("%Z %I:%M:%S %p") << QStringLiteral("02:30:05 PM");
        QTest::newRow("zone last") << QByteArray("%I:%M:%S %p %Z") << QStringLiteral("02:30:05 PM");
        // Removing the offset would leave the blanks on both sides of it; one of them goes too, so
        // a single blank separates 14:30 from 05.
        QTest::newRow("offset in the middle") << QByteArray("%H:%M %z %S") << QStringLiteral("14:30 05");
        // A doubled percent sign writes one percent sign, so the Z behind it is ordinary text. A
        // plain search for the zone field would wrongly find one here.
        QTest::newRow("a percent sign before a Z") << QByteArray("%H:%M:%S 100%%Z") << QStringLiteral("14:30:05 100%Z");
    }
    void clockWritesNoZone()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QString, text);
        LocaleScope scope("C.UTF-8");
        TimeFormatter::setPatternForTest(pattern);
        QCOMPARE(TimeFormatter::format(QTime(14, 30, 5)), text);
    }

    // Drawn on, an image without a picture is a white sheet of its size at the time, and
    // what is drawn on it adds up, as on paper; drawing outside the sheet is cut off.
    void canvasKeepsWhatIsDrawnOnIt()
    {
        QWidget window;
        auto* image = new Image(&window);
        // The size has to be set before the first call to canvas(), which creates the sheet with
        // the widget's size at that moment.
        image->resize(6, 4);
        {
            // The block ends this painter before the next one begins, as an image can be painted
            // on by one painter at a time.
            QPainter painter(&image->canvas());
            painter.fillRect(0, 0, 2, 1, Qt::red);
        }
        {
            QPainter painter(&image->canvas());
            // The rectangle starts at (4, 3) and is 10 x 10, but the sheet ends at column 5 and
            // row 3, so just two pixels turn blue.
            painter.fillRect(4, 3, 10, 10, Qt::blue);
        }
        // Enlarging the widget afterwards must neither stretch the sheet nor replace it; the
        // picture below is still 6 x 4.
        image->resize(20, 20);
        QImage expected(6, 4, QImage::Format_RGB32);
        expected.fill(Qt::white);
        expected.setPixelColor(0, 0, Qt::red);
        expected.setPixelColor(1, 0, Qt::red);
        expected.setPixelColor(4, 3, Qt::blue);
        expected.setPixelColor(5, 3, Qt::blue);
        QCOMPARE(image->picture(), expected);
        // The widget draws the sheet unscaled at its top left corner, so this part of it equals
        // the picture pixel for pixel.
        QCOMPARE(image->grab(QRect(0, 0, 6, 4)).toImage().convertToFormat(QImage::Format_RGB32), expected);
    }

    // A picture's sharp version is made when a dense screen first asks for it, once; a
    // screen of one pixel a point never has it made.
    void sharpPictureMadeOnlyWhenAskedFor()
    {
        QImage picture(4, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        int made = 0;
        Image image(nullptr);
        // The function hands over the way to make the sharp picture instead of the picture itself,
        // and the counter shows when it is called. Red and blue tell the two pictures apart.
        image.setPicture(picture, [&made] {
            ++made;
            QImage sharp(8, 4, QImage::Format_RGB32);
            sharp.fill(Qt::blue);
            return sharp;
        });
        image.resize(picture.size());
        QCOMPARE(image.grab().toImage().pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(image.pictureFor(1), picture);
        // Neither painting at one pixel a point nor asking for ratio 1 has called the function.
        QCOMPARE(made, 0);
        QCOMPARE(image.pictureFor(2).pixelColor(7, 3), QColor(Qt::blue));
        // The 8 x 4 drawing is brought down to 4 x 1.5 = 6 by 2 x 1.5 = 3. The count stays at 1,
        // so this size comes from the drawing already made.
        QCOMPARE(image.pictureFor(1.5).size(), QSize(6, 3));
        QCOMPARE(made, 1);
    }

    // A click into a field of the picker, then keys typed as a user would type them.
    void typingIntoAClickedField_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        // An index into the text shown for 07:59:53: the hour is at 0 and 1, the minutes at 3 and
        // 4, the seconds at 6 and 7, and with a 12-hour pattern AM starts at 9.
        QTest::addColumn<int>("clickedCharacter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("new hour, whole time") << QByteArray("%T") << 0 << "08:00:02" << QTime(8, 0, 2);
        // The colon ends the hour after one digit, and typing goes on in the minutes.
        QTest::newRow("one-digit hour, whole time") << QByteArray("%T") << 0 << "9:05:00" << QTime(9, 5, 0);
        // Clicking the second digit still selects the whole hour: 21 replaces 07, and the minutes
        // and seconds keep their 59 and 53.
        QTest::newRow("hour, second digit") << QByteArray("%T") << 1 << "21" << QTime(21, 59, 53);
        QTest::newRow("minutes and seconds") << QByteArray("%T") << 4 << "15:30" << QTime(7, 15, 30);
        QTest::newRow("seconds") << QByteArray("%T") << 6 << "00" << QTime(7, 59, 0);
        QTest::newRow("12 h, new hour") << QByteArray("%I:%M:%S %p") << 0 << "11" << QTime(11, 59, 53);
        QTest::newRow("12 h, whole time") << QByteArray("%I:%M:%S %p") << 0 << "08:00:02 PM" << QTime(20, 0, 2);
        // Changing AM to PM moves the hour from 7 to 19 and leaves the rest alone.
        QTest::newRow("12 h, AM to PM") << QByteArray("%I:%M:%S %p") << 9 << "PM" << QTime(19, 59, 53);
        const QByteArray zh("%H\xe6\x97\xb6%M\xe5\x88\x86%S\xe7\xa7\x92");
        QTest::newRow("letters between fields") << zh << 0 << QStringLiteral("08\u65f600\u520602\u79d2") << QTime(8, 0, 2);
        // The letter after the digit ends the field just as a colon does. The seconds are not
        // typed and stay at 53.
        QTest::newRow("one-digit hour, letter after it") << zh << 0 << QStringLiteral("9\u65f605\u5206") << QTime(9, 5, 53);
        QTest::newRow("a blank in the text between fields")
            << QByteArray("%H\xec\x8b\x9c %M\xeb\xb6\x84 %S\xec\xb4\x88") << 0
            << QStringLiteral("08\uc2dc 00\ubd84 02\ucd08") << QTime(8, 0, 2);
        QTest::newRow("words after the time") << QByteArray("%H:%M:%S Uhr \xc3\xbc" "ber Zeit") << 0
                                              << QStringLiteral("08:00:02 Uhr \u00fcber Zeit") << QTime(8, 0, 2);
        // A step starts from the digit just typed, not from the value before it.
        QTest::newRow("hour, digit then Up") << QByteArray("%T") << 0 << "1\u2191" << QTime(2, 59, 53);
        // The typed 3 is stepped down to 2. Stepping from the old value of 59 would give 58.
        QTest::newRow("minutes, digit then Down") << QByteArray("%T") << 4 << "3\u2193" << QTime(7, 2, 53);
        QTest::newRow("seconds, digit then Up") << QByteArray("%T") << 6 << "0\u2191" << QTime(7, 59, 1);
        QTest::newRow("12 h, digit then Up") << QByteArray("%I:%M:%S %p") << 0 << "1\u2191" << QTime(2, 59, 53);
        // Page Up moves by ten, so the typed 1 becomes 11.
        QTest::newRow("digit then Page Up") << QByteArray("%T") << 0 << "1\u21de" << QTime(11, 59, 53);
    }

    void typingIntoAClickedField()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(int, clickedCharacter);
        QFETCH(QString, typed);
        QFETCH(QTime, expected);
        LocaleScope scope("C.UTF-8");
        TimeFormatter::setPatternForTest(pattern);
        QWidget window;
        platform::TimePicker picker(&window);
        picker.setGeometry(17, 115, 360, 21);
        picker.followTimeFormat();
        // The clicked index refers to the formatter's text, so the picker must be showing that
        // text and not the fallback.
        QVERIFY(TimeFormatter::pickerFormat().sameAsClock);
        // The starting time of every row; fields that are not typed into must still hold these
        // values at the end.
        picker.setTime(QTime(7, 59, 53));
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus needs an active window, so typing waits for it.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The click chooses the field and the keys then go to it, so the order of these two calls
        // matters.
        clickIntoPicker(&picker, clickedCharacter);
        typeKeys(&picker, typed);
        QCOMPARE(picker.time(), expected);
    }
};

TOCKLY_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
