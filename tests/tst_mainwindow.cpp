// Start-up order and the main window as the user sees it: controls, fonts, timers, hint
// and header picture.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "about/Unit2.h"
#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/Application.h"
#include "platform/clock/Clock.h"
#include "platform/timeformat/TimeFormat.h"
#include "platform/clock/Timer.h"
#include "theme/Theme.h"

#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <limits>

namespace {

// Records, in order, the first time each object receives an event.
class FirstEventOrder : public QObject {
public:
    // An object is entered once, at its first event, so indexOf() gives its rank among the
    // receivers and -1 for one that got no event.
    QList<const QObject*> order;
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (!order.contains(watched))
            order.append(watched);
        // False lets the event go on to its receiver, so recording does not change the start-up it
        // records.
        return false;
    }
};

} // namespace

// Each test builds the forms itself with app::createForms() and cleanup() destroys them, so no
// test sees the state another one left in a form. The clock is a member because the forms read it
// for as long as they live.
class TestMainWindow : public QObject {
    Q_OBJECT
private:
    platform::TestClock m_clock;

private slots:
    void initTestCase() { theme::registerFonts(); }
    void init()
    {
        // Clock and pattern are in place before a test creates the forms, so neither the real time
        // nor the machine's time format can reach them.
        platform::Clock::setInstance(&m_clock);
        platform::TimeFormatter::setPatternForTest("%H:%M:%S");
    }
    void cleanup()
    {
        // The forms go first, while the test clock and the pattern are still installed. In the
        // other order a living form could meet the real clock.
        app::destroyForms();
        platform::TimeFormatter::setPatternForTest({});
        platform::Clock::setInstance(nullptr);
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
        // A window left open would carry over into the next test; the failure message gives its
        // object name.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }

    void startUpOrder()
    {
        FirstEventOrder recorder;
        // A filter on the application object sees events before their receivers do, whichever
        // object they are for, so the forms need no hook of their own.
        qApp->installEventFilter(&recorder);
        app::createForms();
        qApp->removeEventFilter(&recorder);

        QVERIFY(Form1 && Form2 && Form3);
        const qsizetype i1 = recorder.order.indexOf(Form1), i2 = recorder.order.indexOf(Form2),
                        i3 = recorder.order.indexOf(Form3);
        // indexOf() returns -1 for a form without events. With the first index at 0 or more and
        // the next two strictly greater, all three forms are known to have been recorded.
        QVERIFY(i1 >= 0);
        QVERIFY(i1 < i2);
        QVERIFY(i2 < i3);
        QCOMPARE(platform::Form::mainForm(), Form1);
        // Created hidden; the caption shows the name until the clock's first tick.
        QVERIFY(!Form1->isVisible() && !Form2->isVisible() && !Form3->isVisible());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Tockly"));
    }

    void windowFrameAndPlace()
    {
        app::createForms();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCOMPARE(Form1->clientArea()->size(), QSize(401, 313));
        // The client area starts at the form's own top left corner, so a control's position in it
        // is also its position in the form.
        QCOMPARE(Form1->clientArea()->mapTo(Form1, QPoint(0, 0)), QPoint(0, 0));
        // Fixed size, only the close box.
        QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
        const Qt::WindowFlags flags = Form1->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Centred on the screen.
        const QPoint offset = Form1->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // The offset is |dx| + |dy|: (1, -1) gives 2 and passes, (2, 1) gives 3 and fails. The
        // slack takes up the rounding of the centres of rectangles with an even side.
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        Form1->hide();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("tabOrder"); // -1: not a window, takes no focus

        // The name serves twice, as the tag of the row and as the object name that controls()
        // looks up.
        auto row = [](const char* name, const char* kind, QRect geometry, const char* caption, int tab) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << geometry
                                << QString::fromLatin1(caption) << tab;
        };
        row("Shape1", "platform::Shape", {0, 0, 403, 56}, "", -1);
        // For the labels controls() compares just the top left corner with this rectangle; the
        // width and height written here are not checked.
        row("Label2", "platform::Label", {17, 146, 110, 13}, "Text of the notification", -1);
        row("Label7", "platform::Label", {17, 70, 40, 13}, "Status:", -1);
        row("Label_status", "platform::Label", {63, 70, 30, 13}, "empty", -1);
        row("Label1", "platform::Label", {17, 96, 77, 13}, "Notification time", -1);
        row("Label5", "platform::Label", {97, 96, 131, 13}, "(hours : minutes : seconds)", -1);
        // The width of -1 tells controls() to compare the height alone. hintAndHeaderPicture()
        // checks that the image is at least as wide as the client area.
        row("image_top_logotype", "platform::Image", {0, 0, -1, 56}, "", -1);
        row("Label3", "platform::Label", {63, 11, 166, 35}, "Tockly", -1);
        row("label_test_play_sound", "platform::Label", {165, 200, 52, 13}, "Play sound", -1);
        row("Button_run_notification", "QPushButton", {17, 258, 112, 38}, "Start", 0);
        row("Button2", "QPushButton", {141, 258, 112, 38}, "Minimize", 1);
        row("Button3", "QPushButton", {265, 258, 112, 38}, "About", 2);
        row("checkbox_play_sound", "platform::CheckBox", {17, 198, 144, 17}, "Enable sound notification", 3);
        row("Checkbox_check_run_notifications_when_minimize_program", "platform::CheckBox", {17, 221, 336, 17},
            "To check start of the reminders when you minimize the program", 4);
        row("DateTimePicker1", "QDateTimeEdit", {17, 115, 360, 21}, "", 5);
        row("Edit1", "QLineEdit", {17, 165, 360, 21}, "", 6);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(int, tabOrder);
        app::createForms();
        auto* control = Form1->findChild<QWidget*>(name);
        // Ends the test here when no control has this name, before the pointer is used.
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), Form1->clientArea());
        // inherits() goes by class name through the meta-object, so a subclass of the expected
        // kind passes too.
        QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
        QCOMPARE(control->pos(), geometry.topLeft());
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // Labels size themselves to their text: the font's metrics decide their size.
            QCOMPARE(label->text(), caption);
            QCOMPARE(label->size(), label->sizeHint());
        } else {
            if (geometry.width() >= 0)
                QCOMPARE(control->size(), geometry.size());
            else
                QCOMPARE(control->height(), geometry.height());
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                QCOMPARE(button->text(), caption);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // Empty, framed, and no length limit.
            QVERIFY(edit->text().isEmpty());
            QVERIFY(edit->hasFrame());
            QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());
        }

        // Tab order: the place among the controls that Tab reaches, in focus-chain order.
        QList<QWidget*> tabChain;
        // The focus chain is a ring. Starting at the first button gives that button index 0, and
        // coming back to it ends the loop.
        QWidget* w = Form1->Button_run_notification;
        do {
            // The chain also holds labels and the inner parts of compound controls, such as the
            // line edit inside a date-time edit. Focus policy, direct parent and object name
            // together leave these out.
            if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == Form1->clientArea() && !w->objectName().isEmpty())
                tabChain.append(w);
            w = w->nextInFocusChain();
        } while (w != Form1->Button_run_notification);
        QCOMPARE(tabChain.size(), 7);
        // A label is not in the list, so indexOf() gives -1, the value its row has for the tab
        // order.
        QCOMPARE(tabChain.indexOf(control), tabOrder);
    }

    void paintingOrder()
    {
        app::createForms();
        // Qt paints sibling widgets in the order of the child list, so a higher index means nearer
        // to the viewer.
        const QObjectList children = Form1->clientArea()->children();
        // Header band from bottom to top: grey shape, picture, program name.
        QVERIFY(children.indexOf(Form1->Shape1) < children.indexOf(Form1->image_top_logotype));
        QVERIFY(children.indexOf(Form1->image_top_logotype) < children.indexOf(Form1->Label3));
        // Window controls lie above every label, shape and image.
        QVERIFY(children.indexOf(Form1->label_test_play_sound) < children.indexOf(Form1->Button_run_notification));
    }

    void fontsAndCursors()
    {
        app::createForms();
        const QFont formFont = Form1->font();
        QCOMPARE(formFont.family(), QStringLiteral("Tahoma"));
        // pixelSize() is -1 for a font set in points, so this also pins that the size is given in
        // pixels and does not vary with the screen's resolution.
        QCOMPARE(formFont.pixelSize(), 11);
        QVERIFY(!formFont.bold() && !formFont.italic() && !formFont.underline());
        // Tahoma itself, not a stand-in.
        QCOMPARE(QFontInfo(formFont).family(), QStringLiteral("Tahoma"));
        // A label and an edit field stand for the controls that take over the form's font
        // unchanged.
        QCOMPARE(Form1->Label2->font(), formFont);
        QCOMPARE(Form1->Edit1->font(), formFont);

        QCOMPARE(Form1->Label3->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(Form1->Label3->font().pixelSize(), 29);
        QVERIFY(!Form1->Label3->font().bold());
        QVERIFY(Form1->Label7->font().bold());
        QCOMPARE(Form1->Label7->font().pixelSize(), 11);
        QCOMPARE(Form1->Label5->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        QVERIFY(Form1->label_test_play_sound->font().underline());

        QCOMPARE(Form1->label_test_play_sound->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(Form1->checkbox_play_sound->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(Form1->Checkbox_check_run_notifications_when_minimize_program->cursor().shape(),
                 Qt::PointingHandCursor);
        // The counterpart to the hands above: a push button keeps the ordinary arrow.
        QCOMPARE(Form1->Button_run_notification->cursor().shape(), Qt::ArrowCursor);
    }

    void timers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Timer1: the check") << QString("Timer1") << 500 << false;
        // The one timer that runs from creation; the other two wait until they are enabled.
        QTest::newRow("Timer2: the clock") << QString("Timer2") << 1000 << true;
        QTest::newRow("Timer3: closing the overlay") << QString("Timer3") << 300 << false;
    }

    void timers()
    {
        QFETCH(QString, name);
        QFETCH(int, interval);
        QFETCH(bool, enabled);
        app::createForms();
        auto* timer = Form1->findChild<platform::Timer*>(name);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), interval);
        QCOMPARE(timer->enabled(), enabled);
    }

    void hintAndHeaderPicture()
    {
        // The pause belongs to the application, not to a form. Setting another value first proves
        // that the 10000 below comes from createForms() and was not there before.
        platform::Application::setHintHidePause(2500);
        app::createForms();
        QCOMPARE(Form1->label_test_play_sound->toolTip(), QStringLiteral("Test of the sound"));
        QCOMPARE(platform::Application::hintHidePause(), 10000);

        const QImage& picture = Form1->image_top_logotype->picture();
        QCOMPARE(picture.size(), QSize(650, 56));
        QVERIFY(Form1->image_top_logotype->width() >= Form1->clientArea()->width());
        // Two sample pixels, one near the top left corner and one in the bottom row, since 55 is
        // the last of 56 rows.
        QCOMPARE(picture.pixelColor(5, 5), QColor(232, 218, 204));
        QCOMPARE(picture.pixelColor(300, 55), QColor(179, 167, 156));

        // Dense screens get the 2x drawing: as it is at 2, brought to the pixels at 1.5.
        const auto* image = Form1->image_top_logotype;
        QCOMPARE(image->pictureFor(1), picture);
        // 650 x 56 doubled is 1300 x 112, and times 1.5 it is 975 x 84. The pixel ratio set on
        // each image keeps its size in points at 650 x 56.
        QCOMPARE(image->pictureFor(2).size(), QSize(1300, 112));
        QCOMPARE(image->pictureFor(2).devicePixelRatio(), 2.0);
        QCOMPARE(image->pictureFor(1.5).size(), QSize(975, 84));
        QCOMPARE(image->pictureFor(1.5).devicePixelRatio(), 1.5);
    }
};

TOCKLY_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
