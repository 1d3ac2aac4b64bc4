// Small Tahoma as the font's makers drew it (its own black-and-white bitmaps, compared
// with FreeType's drawing of the same font), and the labels of the main window at their
// places with room between their texts.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/clock/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/timeformat/TimeFormat.h"
#include "theme/Theme.h"
#ifdef TOCKLY_FREETYPE_REFERENCE
#include "tools/FreeTypeText.h"
#endif

#include <QFile>
#include <QtTest>

#include <functional>

namespace {

const QString kWineFonts = QStringLiteral("/usr/share/wine/fonts/");

// The ink of an image, cut to its bounding box: white where ink, black elsewhere.
QImage inkOf(const QImage& image, const std::function<bool(QColor)>& isInk)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    QImage mask(box.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (isInk(image.pixelColor(box.x() + x, box.y() + y)))
                mask.setPixelColor(x, y, Qt::white);
    return mask;
}

// Where a widget's text has ink, in its parent's coordinates.
QRect inkBox(QWidget* widget, const QImage& parentPicture)
{
    const QColor background = widget->palette().color(QPalette::Window);
    QRect box;
    const QRect area = widget->geometry();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (parentPicture.pixelColor(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestFonts : public QObject {
    Q_OBJECT
private:
    platform::TestClock m_clock;

private slots:
    void initTestCase()
    {
        theme::registerFonts();
        QVERIFY(theme::trySetStyle(QStringLiteral("Brisko_3_2")));
        platform::Clock::setInstance(&m_clock);
        m_clock.set(QDateTime(QDate(2026, 1, 1), QTime(14, 30, 5)));
        platform::TimeFormatter::setPatternForTest("%H:%M:%S");
    }
    void init()
    {
        app::createForms();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    void cleanup()
    {
        app::destroyForms();
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }
    void cleanupTestCase()
    {
        platform::TimeFormatter::setPatternForTest({});
        platform::Clock::setInstance(nullptr);
    }

    // The 11-px texts are the font's own pixels, exactly as FreeType draws them from it.
    void smallTahomaIsTheFontsOwnDrawing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("fontFile");
        QTest::addColumn<QString>("text");
        QTest::newRow("caption clock, bold") << "caption" << "tahomabd.ttf" << "14:30:05";
        QTest::newRow("\"Status:\", bold") << "Label7" << "tahomabd.ttf" << "Status:";
        QTest::newRow("status line") << "Label_status" << "tahoma.ttf" << "empty";
        // Not "Notification time": Qt joins its "fi" into the font's ligature, which
        // FreeType alone does not.
        QTest::newRow("grey hint") << "Label5" << "tahoma.ttf" << "(hours : minutes : seconds)";
    }
    void smallTahomaIsTheFontsOwnDrawing()
    {
#ifndef TOCKLY_FREETYPE_REFERENCE
        QSKIP("built without FreeType (libfreetype-dev), the reference drawing");
#else
        QFETCH(QString, where);
        QFETCH(QString, fontFile);
        QFETCH(QString, text);
        if (!QFile::exists(kWineFonts + fontFile))
            QSKIP("no Tahoma here (fonts-wine)");
        QImage drawn;
        QColor ink;
        if (where == QLatin1String("caption")) {
            Form1->setCaption(text);
            QWidget* frame = Form1->frame();
            QVERIFY(frame);
            // The caption bar left of its close box.
            drawn = frame->grab(QRect(0, 0, frame->width() - 40, 28)).toImage();
            ink = Qt::white;
        } else {
            auto* label = Form1->findChild<QLabel*>(where);
            QVERIFY(label);
            QCOMPARE(label->text(), text);
            drawn = label->grab().toImage();
            ink = label->palette().color(QPalette::WindowText);
        }
        const QColor paper(255 - ink.red(), 255 - ink.green(), 255 - ink.blue());
        const QImage reference = freeTypeText(kWineFonts + fontFile, 11, text, ink, paper);
        QVERIFY(!reference.isNull());
        const auto isInk = [&ink](QColor c) { return c == ink; };
        const QImage got = inkOf(drawn, isInk);
        const QImage expected = inkOf(reference, isInk);
        if (got != expected) {
            got.save(QDir::temp().filePath(QStringLiteral("tockly-font-drawn.png")));
            expected.save(QDir::temp().filePath(QStringLiteral("tockly-font-reference.png")));
        }
        QCOMPARE(got, expected);
#endif
    }

    // Large titles are drawn with grey levels as their font asks, although the window's
    // small text around them is crisp: the title's edges hold shades between ink and paper.
    void largeTitlesAreSmooth()
    {
        QLabel* title = Form1->Label3;
        QCOMPARE(title->text(), QStringLiteral("Tockly"));
        const QImage drawn = title->grab().toImage();
        const QColor ink = title->palette().color(QPalette::WindowText);
        QHash<QRgb, int> counts;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ++counts[drawn.pixel(x, y)];
        QRgb paper = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (!paper || it.value() > counts.value(paper))
                paper = it.key();
        int shades = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.key() != paper && it.key() != ink.rgb())
                shades += it.value();
        QVERIFY2(shades > 40, qPrintable(QString::number(shades)));
    }

    // The labels stand where the form puts them and no text touches another: at least one
    // column of background between any two on the same line.
    void labelsKeepTheirPlacesApart()
    {
        const QList<std::pair<const char*, QPoint>> places = {
            {"Label2", {17, 146}}, {"Label7", {17, 70}},  {"Label_status", {63, 70}}, {"Label1", {17, 96}},
            {"Label5", {97, 96}},  {"Label3", {63, 11}}, {"label_test_play_sound", {165, 200}}};
        QWidget* client = Form1->Label1->parentWidget();
        const QImage picture = client->grab().toImage();
        QList<std::pair<QString, QRect>> inks;
        for (const auto& [name, at] : places) {
            auto* label = client->findChild<QLabel*>(QLatin1String(name));
            QVERIFY(label);
            QCOMPARE(label->pos(), at);
            if (label != Form1->Label3) // on the header picture
                inks.append({QLatin1String(name), inkBox(label, picture)});
        }
        // "Notification time" ends at x 94 as laid out.
        QVERIFY2(Form1->Label1->geometry().right() < 94, qPrintable(QString::number(Form1->Label1->geometry().right())));
        for (const auto& [a, boxA] : inks)
            for (const auto& [b, boxB] : inks) {
                if (a == b || boxA.bottom() < boxB.top() || boxB.bottom() < boxA.top() || boxA.left() > boxB.left())
                    continue;
                QVERIFY2(boxA.right() + 1 < boxB.left(), qPrintable(a + u' ' + b));
            }
    }
};

TOCKLY_TEST_MAIN(TestFonts)
#include "tst_fonts.moc"
