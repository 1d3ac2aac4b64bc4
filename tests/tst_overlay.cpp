// The notification: overlay, message, acknowledgement and the close one Timer3 tick later.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "about/Unit2.h"
#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/clock/Clock.h"
#include "platform/resources/Resources.h"
#include "platform/timeformat/TimeFormat.h"
#include "platform/windowing/WindowSystem.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

class TestOverlay : public QObject {
    Q_OBJECT
private:
    platform::TestClock m_clock;

    void plan(const QString& text)
    {
        Form1->DateTimePicker1->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0)));
        Form1->Edit1->setText(text);
        Form1->Button_run_notification->click();
        QVERIFY(Form1->Timer1->enabled());
    }
    // The check tick of the planned second; returns once the overlay has closed.
    void fire()
    {
        m_clock.setTime(QTime(10, 0, 0, 250));
        Form1->Timer1->tickNow();
    }

private slots:
    void init()
    {
        platform::Clock::setInstance(&m_clock);
        platform::TimeFormatter::setPatternForTest("%H:%M:%S");
        app::createForms();
        Form1->checkbox_play_sound->onClick = nullptr; // keep the preference store out of it
        Form1->checkbox_play_sound->setChecked(false);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    void cleanup()
    {
        app::destroyForms();
        platform::setResourceMissingForTest(QStringLiteral("WAVE"), QStringLiteral("WAV_TRIPLE_BEEP"), false);
        platform::TimeFormatter::setPatternForTest({});
        platform::Clock::setInstance(nullptr);
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    void overlayCoversTheScreenInBlack()
    {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(Form3->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(Form3->size(), screen);
        QCOMPARE(Form3->Shape_form_bg->size(), screen + QSize(10, 10));
        QCOMPARE(Form3->Shape_form_bg->brushColor(), QColor(Qt::black));
        QCOMPARE(Form3->alphaBlendValue(), 170);
        QVERIFY(Form3->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(Form3->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!Form3->Button1->isVisible());
        QVERIFY(!Form3->isVisible());
    }

    // Two thirds opaque black in every pixel, not through window opacity, which Wayland
    // compositors ignore (and which a compositor would apply on top of the pixels' own).
    void overlayIsTranslucentPerPixel()
    {
        QVERIFY(Form3->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(Form3->windowOpacity(), 1.0);
        const QImage image = Form3->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), Form3->size());
        for (const QPoint p : {QPoint(0, 0), image.rect().center(), image.rect().bottomRight()}) {
            const QRgb pixel = image.pixel(p);
            QCOMPARE(qAlpha(pixel), 170);
            QCOMPARE(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)), qRgb(0, 0, 0));
        }
    }

    // The box is a part of the overlay, not a window a window manager could place, stack
    // or focus apart from it: centred in it, drawn opaque above the darkening, and the
    // overlay's own focus is the box's OK button.
    void messageIsDrawnInsideTheOverlay()
    {
        plan(QStringLiteral("Call Anna"));
        QRect box, screen;
        QRgb face = 0, darkening = 0;
        bool inside = false, focused = false;
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* shown) {
            inside = !shown->isWindow() && shown->window() == Form3;
            focused = QTest::qWaitFor([shown] {
                return QApplication::focusWidget() == shown->button(QMessageBox::Ok);
            });
            box = shown->geometry();
            screen = Form3->rect();
            const QImage image = Form3->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            face = image.pixel(box.left() + 4, box.bottom() - 4);
            darkening = image.pixel(4, 4);
            shown->button(QMessageBox::Ok)->click();
        });
        fire();
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY(inside);
        QVERIFY(focused);
        QVERIFY(qAbs(box.center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(box.center().y() - screen.center().y()) <= 1);
        QCOMPARE(qAlpha(face), 255);
        QCOMPARE(qAlpha(darkening), 170);
    }

    // About, open when a reminder comes, is drawn by the overlay too, where it stands and
    // as it looks: whatever a window manager stacks above what, About stays in view above
    // the darkening, the box beside it.
    void aboutOpenAtTheFiringIsDrawnInsideTheOverlay()
    {
        plan(QStringLiteral("Call Anna"));
        QImage about, drawn;
        QRect box, aboutRect;
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* shown) {
            QCoreApplication::processEvents();
            about = Form2->grab().toImage().convertToFormat(QImage::Format_RGB32);
            aboutRect = QRect(Form3->mapFromGlobal(Form2->geometry().topLeft()), Form2->size());
            drawn = Form3->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            box = shown->geometry();
            shown->button(QMessageBox::Ok)->click();
        });
        QTimer::singleShot(0, Form2, [this] {
            if (Form2->isVisible())
                fire();
            Form2->closeForm();
        });
        Form1->Button3->click();
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY(!box.intersects(aboutRect));
        QVERIFY(Form3->rect().contains(aboutRect));
        const QImage part = drawn.copy(aboutRect);
        QCOMPARE(qAlpha(part.pixel(part.rect().center())), 255);
        QCOMPARE(part.convertToFormat(QImage::Format_RGB32), about);
        QVERIFY(Form3->findChildren<QWidget*>(QStringLiteral("heldFormView")).isEmpty());
    }

    // Where no compositor would blend the overlay with the screen, the overlay does it
    // itself on a picture of the screen taken as it comes up: the main window's face
    // beneath it is dimmed to 85/255, opaque.
    void withoutACompositorTheScreenIsDimmedByTheOverlay()
    {
        platform::overrideDesktopComposited(false);
        plan(QStringLiteral("Call Anna"));
        const QPoint onFace = Form1->mapToGlobal(QPoint(6, 84));
        const QRgb before = QGuiApplication::primaryScreen()->grabWindow(0, onFace.x(), onFace.y(), 1, 1).toImage().pixel(0, 0);
        QRgb under = 0;
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* shown) {
            under = Form3->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(Form3->mapFromGlobal(onFace));
            shown->button(QMessageBox::Ok)->click();
        });
        fire();
        platform::overrideDesktopComposited(std::nullopt);
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(qAlpha(under), 255);
        using Channel = int (*)(QRgb);
        for (const Channel channel : std::array<Channel, 3>{qRed, qGreen, qBlue}) {
            QVERIFY2(qAbs(channel(under) - channel(before) * 85 / 255) <= 1,
                     qPrintable(QStringLiteral("%1 under the overlay, %2 before").arg(channel(under)).arg(channel(before))));
        }
    }

    void messageShowsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << QStringLiteral("Call Anna") << QStringLiteral("Call Anna");
        QTest::newRow("empty") << QString() << QStringLiteral("You had planned to do something");
        QTest::newRow("blanks kept") << QStringLiteral("   ") << QStringLiteral("   ");
        QTest::newRow("markup shown literally") << QStringLiteral("<b>tea</b>") << QStringLiteral("<b>tea</b>");
        // The text box has no length limit: a megabyte is planned and shown whole.
        const QString megabyte = QStringLiteral("Water the plants. ").repeated(1000000 / 18 + 1).left(1000000);
        QTest::newRow("a megabyte") << megabyte << megabyte;
    }

    void messageShowsTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        plan(text);
        BoxWatcher watcher;
        fire();
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].title, QStringLiteral("Notification"));
        QCOMPARE(watcher.seen[0].text, shown);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Information);
        QCOMPARE(watcher.seen[0].buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }

    // Every way of dismissing the message acknowledges it; the steps in order, the
    // overlay still up until the first Timer3 tick, Timer3 off at the second.
    void acknowledgement_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("OK") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("Esc") << 2;
        QTest::newRow("close box") << 3;
    }

    void acknowledgement()
    {
        QFETCH(int, way);
        const BoxWatcher::Action dismiss[] = {BoxWatcher::press(QMessageBox::Ok), BoxWatcher::key(Qt::Key_Return),
                                              BoxWatcher::key(Qt::Key_Escape), BoxWatcher::closeBox()};
        plan(QStringLiteral("tea"));
        bool underOverlay = false;
        bool mainDisabled = false;
        bool acknowledgedWithOverlayUp = false;
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* box) {
            underOverlay = Form3->isVisible() && Form3->isModal();
            mainDisabled = !Form1->isEnabled();
            QCOMPARE(Form1->Button_run_notification->text(), QStringLiteral("Stop"));
            QVERIFY(!Form1->Timer1->enabled());
            dismiss[way](box);
            QTimer::singleShot(0, [&] {
                acknowledgedWithOverlayUp = Form3->isVisible() && Form1->Timer3->enabled() &&
                                            Form1->Button_run_notification->text() == QLatin1String("Start") &&
                                            Form1->Label_status->text() == QLatin1String("reminder is executed");
            });
        });
        fire();
        QVERIFY(underOverlay);
        QVERIFY(mainDisabled);
        QVERIFY(acknowledgedWithOverlayUp);
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->isVisible());
        QVERIFY(Form1->isEnabled());
        QVERIFY(!Form1->TrayIcon1->visible());
        QVERIFY(Form1->Timer3->enabled()); // stops itself one tick later
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->Timer3->enabled(), 2000);
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("reminder is executed"));
        QVERIFY(!Form1->Timer1->enabled());
    }

    void inTrayTheHiddenWindowStaysEnabledAndComesBack()
    {
        plan(QStringLiteral("tea"));
        Form1->hide();
        Form1->TrayIcon1->setVisible(true);
        bool hiddenAndEnabled = false;
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* box) {
            hiddenAndEnabled = !Form1->isVisible() && Form1->isEnabled() && Form1->TrayIcon1->visible();
            box->button(QMessageBox::Ok)->click();
        });
        fire();
        QVERIFY(hiddenAndEnabled);
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->TrayIcon1->visible());
    }

    // The sound, when enabled, is asked for before the message comes up; with the chime
    // missing the error report comes first and the notification goes on silently.
    void soundFailureIsReportedAndTheNotificationGoesOn_data()
    {
        QTest::addColumn<bool>("soundOn");
        QTest::newRow("sound on") << true;
        QTest::newRow("sound off") << false;
    }

    void soundFailureIsReportedAndTheNotificationGoesOn()
    {
        QFETCH(bool, soundOn);
        platform::setResourceMissingForTest(QStringLiteral("WAVE"), QStringLiteral("WAV_TRIPLE_BEEP"), true);
        Form1->checkbox_play_sound->setChecked(soundOn);
        plan(QStringLiteral("tea"));
        BoxWatcher watcher;
        fire();
        QCOMPARE(watcher.seen.size(), soundOn ? 2 : 1);
        if (soundOn) {
            QCOMPARE(watcher.seen[0].text, QStringLiteral("Musical file for notices is not found."));
            QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        }
        QCOMPARE(watcher.seen.last().title, QStringLiteral("Notification"));
        QVERIFY(!Form3->isVisible());
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("reminder is executed"));
    }

    // The main window brought back from the tray while the message is open takes
    // activation; dismissing the message hands it back to the overlay, whose handler
    // runs again, nested: a second message, then the acknowledgement twice.
    void reactivationWhileTheMessageIsOpen()
    {
        plan(QStringLiteral("tea"));
        Form1->hide();
        bool stopPressedInBetween = false;
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* box) {
            Form1->N11Click(nullptr);
            Form1->activate(); // the user clicks into it
            QVERIFY(Form1->isEnabled());
            Form1->Button_run_notification->click(); // still "Stop": stops, plans nothing
            stopPressedInBetween = Form1->Label_status->text() == QLatin1String("reminder stopped");
            box->button(QMessageBox::Ok)->click();
        });
        fire();
        QVERIFY(stopPressedInBetween);
        QCOMPARE(watcher.seen.size(), 2);
        QCOMPARE(watcher.seen[1].title, QStringLiteral("Notification"));
        QVERIFY(!Form3->isVisible());
        QCOMPARE(Form1->Button_run_notification->text(), QStringLiteral("Start"));
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("reminder is executed"));
    }

    // After the acknowledgement has brought the main window back, the user activates the
    // darkened screen before it closes: the message comes again, and the overlay closes
    // as soon as that second message is dismissed.
    void reactivationBeforeTheOverlayCloses()
    {
        plan(QStringLiteral("tea"));
        Form1->hide();
        bool overlayUpDuringSecond = false;
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* box) {
            box->button(QMessageBox::Ok)->click();
            QTimer::singleShot(0, [] {
                Form1->activate();
                Form3->activate();
            });
        });
        watcher.then([&](QMessageBox* box) {
            // Let Timer3 tick while this message is open: its close has to wait.
            QTest::qWait(700);
            overlayUpDuringSecond = Form3->isVisible();
            box->button(QMessageBox::Ok)->click();
        });
        fire();
        QCOMPARE(watcher.seen.size(), 2);
        QVERIFY(overlayUpDuringSecond);
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->Timer3->enabled(), 2000);
    }

    void hiddenCloseButtonClosesTheOverlay()
    {
        plan(QStringLiteral("tea"));
        BoxWatcher watcher;
        watcher.then([&](QMessageBox* box) {
            box->button(QMessageBox::Ok)->click();
            QTimer::singleShot(0, [] { Form3->Button1->click(); });
        });
        fire();
        QVERIFY(!Form3->isVisible());
    }
};

TOCKLY_TEST_MAIN(TestOverlay)
#include "tst_overlay.moc"
