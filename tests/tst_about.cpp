// The About window: layout and texts, its picture, modal opening and closing, the link.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "about/Unit2.h"
#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/shell/Shell.h"

#include <QPushButton>
#include <QtTest>
#include <functional>

class TestAbout : public QObject {
    Q_OBJECT
private:
    // Opens the About window the way the user does, runs `inside` from within its modal
    // loop and expects `inside` to close it; a window left open is closed after a while
    // so that a failure cannot hang the test.
    static void openAbout(std::function<void()> inside)
    {
        QTimer::singleShot(0, Form2, [inside] { inside(); });
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, Form2, [] { Form2->setModalResult(platform::Form::mrCancel); });
        safety.start(5000);
        Form1->Button3->click();
        QVERIFY2(safety.isActive(), "the About window was left open");
    }

    static QColor pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

private slots:
    void init()
    {
        app::createForms();
        Form1->show();
        Form1->activate();
    }
    void cleanup()
    {
        platform::setWebPageOpenerForTest({});
        app::destroyForms();
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // Self-sizing labels: the place is fixed, the size follows the text.
        QTest::newRow("Label3") << "Label3" << QRect(0, 20, 302, 24) << "About Tockly";
        QTest::newRow("Label4") << "Label4" << QRect(22, 56, -1, -1) << "Version: 3";
        QTest::newRow("Label2") << "Label2" << QRect(22, 88, -1, -1) << makerHomePage().host();
        QTest::newRow("Label6") << "Label6" << QRect(22, 118, 267, 52)
                                << "Tockly is the program that notifies the user about the day's activities. "
                                   "Along the way, the program saves the teapots, plates, conscience.";
        QTest::newRow("Button1") << "Button1" << QRect(80, 182, 145, 31) << "Close";
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        auto* widget = Form2->clientArea()->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), Form2->clientArea());
        if (geometry.width() < 0)
            QCOMPARE(widget->pos(), geometry.topLeft());
        else
            QCOMPARE(widget->geometry(), geometry);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // The whole text fits its box.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(needed <= label->height(), qPrintable(QString::number(needed)));
            QVERIFY(label->sizeHint().width() <= label->width() || label->wordWrap());
        } else {
            QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), text);
        }
    }

    void form()
    {
        QCOMPARE(Form2->caption(), QStringLiteral("About"));
        QCOMPARE(Form2->clientArea()->size(), QSize(310, 231));
        QCOMPARE(Form2->borderStyle(), platform::Form::BorderStyle::Dialog);
        QVERIFY(Form2->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!Form2->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Form2->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!Form2->isVisible());

        // Creation order, which is also the painting order.
        QStringList order;
        for (QObject* child : Form2->clientArea()->children())
            if (child->isWidgetType())
                order << child->objectName();
        QCOMPARE(order, QStringList({"Image1", "Label3", "Label4", "Label2", "Label6", "Button1"}));

        QCOMPARE(Form2->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(Form2->font().pixelSize(), 11);
        QCOMPARE(Form2->Label3->font().family(), QStringLiteral("Arial"));
        QCOMPARE(Form2->Label3->font().pixelSize(), 21);
        QVERIFY(Form2->Label3->alignment().testFlag(Qt::AlignHCenter));
        QVERIFY(Form2->Label6->wordWrap());
        QVERIFY(Form2->Label2->font().underline());
        QCOMPARE(Form2->Label2->font().pixelSize(), 11);
        QCOMPARE(Form2->Label2->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(Form2->Label2->toolTip(), QStringLiteral("Visit website"));

        // Only the Close button takes the keyboard focus, and Enter or Escape do not
        // press it.
        for (QWidget* child : Form2->clientArea()->findChildren<QWidget*>())
            QCOMPARE(child->focusPolicy() != Qt::NoFocus, child == Form2->Button1);
        QVERIFY(!Form2->Button1->isDefault());
        QVERIFY(!Form2->Button1->autoDefault());
    }

    void headingHeldWhole_data()
    {
        QTest::addColumn<QString>("standIn");
        QTest::newRow("Arial as the system matches it") << QString();
        // A face that reaches lower than Arial, as a system without Arial may draw.
        QTest::newRow("a taller face for Arial") << QStringLiteral("DejaVu Serif");
    }

    // Shown, the heading's box is as high as its face reaches above and below the base
    // line, at least the 24 pixels it was made for: no descender is cut ("Tockly"'s y).
    void headingHeldWhole()
    {
        QFETCH(QString, standIn);
        const auto restore = qScopeGuard([] { QFont::removeSubstitutions(QStringLiteral("Arial")); });
        if (!standIn.isEmpty())
            QFont::insertSubstitution(QStringLiteral("Arial"), standIn);
        int height = 0, needed = 0;
        QString face;
        openAbout([&] {
            height = Form2->Label3->height();
            needed = Form2->Label3->fontMetrics().height();
            face = QFontInfo(Form2->Label3->font()).family();
            Form2->Button1->click();
        });
        if (!standIn.isEmpty() && face != standIn)
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(standIn)));
        QVERIFY2(height >= needed, qPrintable(QStringLiteral("%1 px for %2 px of %3").arg(height).arg(needed).arg(face)));
        QVERIFY(height >= 24);
        QCOMPARE(Form2->Label3->geometry().topLeft(), QPoint(0, 20));
    }

    // A white picture larger than the client area, outlined once in dark grey: inside the
    // window only the top and left lines show, and every opening shows the same.
    void pictureDrawnOnce()
    {
        const QImage picture = Form2->Image1->picture();
        QCOMPARE(Form2->Image1->pos(), QPoint(0, 0));
        QCOMPARE(Form2->Image1->size(), picture.size());
        const int w = picture.width(), h = picture.height();
        QVERIFY(w > 310 && h > 231);
        const QColor line(0x33, 0x33, 0x33);
        for (QPoint p : {QPoint(0, 0), QPoint(w / 2, 0), QPoint(w - 1, 0), QPoint(0, h / 2), QPoint(0, h - 1),
                         QPoint(w - 1, h / 2), QPoint(w / 2, h - 1), QPoint(w - 1, h - 1)})
            QVERIFY2(pixel(picture, p.x(), p.y()) == line, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        for (QPoint p : {QPoint(1, 1), QPoint(w - 2, h - 2), QPoint(w / 2, h / 2), QPoint(309, 230)})
            QVERIFY2(pixel(picture, p.x(), p.y()) == Qt::white, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));

        QList<QImage> shown;
        for (int opening = 0; opening < 2; ++opening)
            openAbout([&shown] {
                shown << Form2->clientArea()->grab().toImage();
                Form2->Button1->click();
            });
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1], shown[0]);
        QCOMPARE(Form2->Image1->picture(), picture);
        QCOMPARE(Form2->Image1->size(), picture.size());
        const QImage& client = shown[0];
        QCOMPARE(client.size(), QSize(310, 231));
        QCOMPARE(pixel(client, 0, 0), line);
        QCOMPARE(pixel(client, 150, 0), line);
        QCOMPARE(pixel(client, 0, 200), line);
        for (QPoint p : {QPoint(1, 1), QPoint(309, 5), QPoint(5, 230), QPoint(309, 230), QPoint(300, 100)})
            QVERIFY2(pixel(client, p.x(), p.y()) == Qt::white, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }

    void modalAndClosing_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("Close button") << false;
        QTest::newRow("close box") << true;
    }

    // While the window is open the main window takes no input; closing it by the button
    // or by the caption bar's close box returns to the main window, any number of times.
    void modalAndClosing()
    {
        QFETCH(bool, byCloseBox);
        for (int opening = 0; opening < 2; ++opening) {
            bool shown = false, modal = false, mainEnabled = true, aboutActive = false;
            QString afterClick;
            openAbout([&] {
                shown = Form2->isVisible();
                modal = Form2->isModal();
                aboutActive = platform::Form::activeForm() == Form2;
                mainEnabled = Form1->isEnabled();
                QTest::mouseClick(Form1->Button_run_notification, Qt::LeftButton);
                afterClick = Form1->Button_run_notification->text();
                if (byCloseBox) {
                    QCloseEvent close;
                    QCoreApplication::sendEvent(Form2, &close);
                } else {
                    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                }
            });
            QVERIFY(shown);
            QVERIFY(modal);
            QVERIFY(aboutActive);
            QVERIFY(!mainEnabled);
            QCOMPARE(afterClick, QStringLiteral("Start"));
            QVERIFY(!Form1->Timer1->enabled());

            QVERIFY(!Form2->isVisible());
            QVERIFY(!Form2->isModal());
            QVERIFY(Form1->isVisible());
            QVERIFY(Form1->isEnabled());
            QCOMPARE(platform::Form::activeForm(), Form1);
            QVERIFY(Form2 != nullptr); // hidden, not destroyed
        }
    }

    void link_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("address handed over") << true;
        // The test platform has no browser: the failure must pass silently.
        QTest::newRow("no browser") << false;
    }

    void link()
    {
        QFETCH(bool, recorded);
        QList<QUrl> opened;
        if (recorded)
            platform::setWebPageOpenerForTest([&opened](const QUrl& url) { opened << url; });
        BoxWatcher watcher;
        bool stillOpen = false;
        openAbout([&] {
            QTest::mouseClick(Form2->Label2, Qt::LeftButton, {}, QPoint(5, 5));
            QCoreApplication::processEvents();
            stillOpen = Form2->isVisible() && Form2->isModal() && !Form1->isEnabled();
            Form2->Button1->click();
        });
        QVERIFY(stillOpen);
        QVERIFY(watcher.seen.isEmpty());
        if (recorded) {
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened[0].toString(QUrl::FullyEncoded), QStringLiteral(TOCKLY_HOMEPAGE));
            QCOMPARE(Form2->Label2->text(), opened[0].host());
        }
    }
};

TOCKLY_TEST_MAIN(TestAbout)
#include "tst_about.moc"
