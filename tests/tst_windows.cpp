// The program's windows towards the window manager and the keyboard: a box belongs to
// its owner and offers neither minimize nor maximize, About belongs to the main window
// (and, while it is open, to a window shown above it), a form made anew keeps its state,
// a window disabled by a modal one keeps its look and its focus, a minimized box comes
// back when the program is brought to the front, and Enter presses the focused push
// button.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "about/Unit2.h"
#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/Application.h"
#include "platform/dialogs/MessageBox.h"
#include "theme/Theme.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace platform;

class TestWindows : public QObject {
    Q_OBJECT
private:
    static int box() { return messageBox(QStringLiteral("Text"), QStringLiteral("Title"), MessageIcon::Information, MessageButtons::Ok); }

private slots:
    void initTestCase()
    {
        Application::setTitle(QStringLiteral("Tockly"));
        theme::registerFonts();
        QVERIFY(theme::trySetStyle(QStringLiteral("Brisko_3_2")));
    }
    void init()
    {
        app::createForms();
        Form1->show();
        Form1->activate();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    void cleanup()
    {
        app::destroyForms();
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    // A dialog kept with its owner (the active window), with no minimize or maximize.
    void boxBelongsToItsOwner()
    {
        bool checked = false;
        BoxWatcher watcher;
        watcher.then(BoxWatcher::after(
            [&] {
                QMessageBox* box = BoxWatcher::visibleBox();
                QCOMPARE(box->windowType(), Qt::Dialog);
                QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
                QCOMPARE(box->windowHandle()->transientParent(), Form1->windowHandle());
                checked = true;
            },
            BoxWatcher::press(QMessageBox::Ok)));
        box();
        QVERIFY(checked);
    }

    // About is a dialog that belongs to the main window, so that only the main window
    // stands for the program on a task bar.
    void aboutBelongsToTheMainWindow()
    {
        bool checked = false;
        QTimer::singleShot(0, Form2, [&] {
            checked = Form2->windowType() == Qt::Dialog &&
                      Form2->windowHandle()->transientParent() == Form1->windowHandle();
            Form2->closeForm();
        });
        Form1->Button3->click();
        QVERIFY(checked);
    }

    // About, kept on top, stays above a window shown while it is open (the overlay of a
    // reminder) by belonging to it for the while, and belongs to the main window again
    // once that window is gone.
    void aboutStaysAboveAWindowShownLater()
    {
        bool during = false, after = false;
        QTimer::singleShot(0, Form2, [&] {
            Form later;
            later.setBorderStyle(Form::BorderStyle::None);
            later.show();
            during = Form2->windowHandle()->transientParent() == later.windowHandle();
            later.hide();
            after = Form2->windowHandle()->transientParent() == Form1->windowHandle();
            Form2->closeForm();
        });
        Form1->Button3->click();
        QVERIFY2(during, "About does not belong to the window shown above it");
        QVERIFY2(after, "About does not belong to the main window again");
    }

    // Disabled by a box, the main window refuses input but is drawn as before.
    void disabledWindowKeepsItsLook()
    {
        const QImage before = Form1->clientArea()->grab().toImage();
        QImage during;
        BoxWatcher watcher;
        watcher.then(BoxWatcher::after(
            [&] {
                QVERIFY(!Form1->isEnabled());
                during = Form1->clientArea()->grab().toImage();
            },
            BoxWatcher::press(QMessageBox::Ok)));
        box();
        QVERIFY(!during.isNull());
        QVERIFY2(during == before, "the disabled main window is drawn differently");
        QVERIFY(Form1->isEnabled());
    }

    // Once the box is gone, keys go again to the control that had the focus: disabling
    // a window takes the focus off its controls, and a window that stayed active is not
    // given it back by an activation.
    void disabledWindowKeepsItsFocus()
    {
        Form1->Edit1->setFocus();
        BoxWatcher watcher;
        watcher.then(BoxWatcher::press(QMessageBox::Ok));
        box();
        QCOMPARE(Form1->focusWidget(), static_cast<QWidget*>(Form1->Edit1));
    }

    // A box that the window manager minimized anyway comes back when one of the
    // program's windows is brought to the front: the disabled main window, or one shown
    // while the box is open.
    void minimizedBoxComesBack_data()
    {
        QTest::addColumn<bool>("disabledWindow");
        QTest::newRow("the disabled main window") << true;
        QTest::newRow("a window shown meanwhile") << false;
    }
    void minimizedBoxComesBack()
    {
        QFETCH(bool, disabledWindow);
        QWidget later;
        bool back = false;
        BoxWatcher watcher;
        watcher.then(BoxWatcher::after(
            [&] {
                QMessageBox* box = BoxWatcher::visibleBox();
                box->setWindowState(Qt::WindowMinimized);
                QWidget* front = Form1;
                if (!disabledWindow) {
                    later.show();
                    front = &later;
                }
                QEvent activation(QEvent::WindowActivate);
                QApplication::sendEvent(front, &activation);
                QTRY_VERIFY(!(box->windowState() & Qt::WindowMinimized));
                back = true;
            },
            BoxWatcher::press(QMessageBox::Ok)));
        box();
        QVERIFY(back);
    }

    // Enter presses a focused push button as Space does (About opens, and Enter on its
    // focused Close closes it); with anything else focused it does nothing.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("opens");
        QTest::newRow("About, Return") << "Button3" << int(Qt::Key_Return) << true;
        QTest::newRow("About, keypad Enter") << "Button3" << int(Qt::Key_Enter) << true;
        QTest::newRow("text box") << "Edit1" << int(Qt::Key_Return) << false;
        QTest::newRow("check box") << "checkbox_play_sound" << int(Qt::Key_Return) << false;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, opens);
        auto* target = Form1->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        bool opened = false, closedByEnter = false;
        QTimer inside;
        inside.setSingleShot(true);
        connect(&inside, &QTimer::timeout, Form2, [&] {
            opened = Form2->isVisible();
            if (!opened)
                return;
            Form2->Button1->setFocus();
            QTest::keyClick(Form2->Button1, Qt::Key(key));
            closedByEnter = Form2->modalResult() != Form::mrNone;
            if (!closedByEnter)
                Form2->closeForm();
        });
        inside.start(0);
        QTest::keyClick(target, Qt::Key(key));
        QTRY_VERIFY(!inside.isActive());
        QCOMPARE(opened, opens);
        QCOMPARE(closedByEnter, opens);
        QCOMPARE(Form1->Label_status->text(), QStringLiteral("empty"));
    }
};

TOCKLY_TEST_MAIN(TestWindows)
#include "tst_windows.moc"
