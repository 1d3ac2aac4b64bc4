// Small Tahoma as the font's makers drew it (its own black-and-white bitmaps, compared
// with FreeType's drawing of the same font), and the labels of the main window at their
// places with room between their texts.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/TimeFormat.h"
#include "platform/fonts/FontRegistration.h"
#include "platform/fonts/FontTables.h"
#include "theme/Theme.h"
#ifdef TOCKLY_FREETYPE_REFERENCE
#include "tools/FreeTypeText.h"
#endif

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRawFont>
#include <QtTest>

#include <fontconfig/fontconfig.h>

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

    // What the program reads from its own font files is what the toolkit finds in the face
    // it draws with, for each face and size the windows use.
    void fontFilesAnswerAsTheLoadedFont_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("11 px") << 11 << false;
        QTest::newRow("11 px, bold") << 11 << true;
        QTest::newRow("29 px") << 29 << false;
    }
    void fontFilesAnswerAsTheLoadedFont()
    {
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        if (!QFile::exists(kWineFonts + QStringLiteral("tahoma.ttf")))
            QSKIP("no Tahoma here (fonts-wine)");
        QFont font = platform::pixelFont(QStringLiteral("Tahoma"), pixels);
        font.setBold(bold);
        const std::optional<QByteArray> read = platform::registeredGasp(font);
        QVERIFY(read);
        QVERIFY(!read->isEmpty());
        QCOMPARE(*read, QRawFont::fromFont(font).fontTable("gasp"));
        QVERIFY(!platform::registeredGasp(QFont(QStringLiteral("No Such Family"))));
    }

    // Each file gets its own families, in order; a file the system's font list does not
    // take is registered all the same, and what is no font file gives none.
    void registersFontFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<QStringList>>("families");
        const QStringList tahoma{QStringLiteral("Tahoma")};
        QTest::newRow("both faces") << QStringList{kWineFonts + "tahoma.ttf", kWineFonts + "tahomabd.ttf"}
                                    << QList<QStringList>{tahoma, tahoma};
        // Qt has listed the fonts by now: the family is new to it.
        QTest::newRow("a family Qt has not listed") << QStringList{kWineFonts + "marlett.ttf"}
                                                    << QList<QStringList>{{QStringLiteral("Marlett")}};
        QTest::newRow("missing, a folder, a font")
            << QStringList{kWineFonts + "no-such-font.ttf", kWineFonts, kWineFonts + "tahoma.ttf"}
            << QList<QStringList>{{}, {}, tahoma};
    }
    void registersFontFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<QStringList>, families);
        if (!QFile::exists(kWineFonts + QStringLiteral("marlett.ttf")))
            QSKIP("no Wine fonts here (fonts-wine)");
        QCOMPARE(platform::registerFontFiles(files), families);
        for (const QStringList& names : families) {
            for (const QString& name : names)
                QVERIFY2(QFontDatabase::families().contains(name), qPrintable(name));
        }
    }

    // The registered faces are copies of the program's own: fontconfig's cache of their
    // folder, mapped whole with every other font in it, is not kept.
    void registeredFacesKeepNoCache()
    {
        if (!QFile::exists(kWineFonts + QStringLiteral("tahoma.ttf")))
            QSKIP("no Tahoma here (fonts-wine)");
        QCOMPARE(platform::registerFontFiles({kWineFonts + "tahoma.ttf"}),
                 QList<QStringList>{{QStringLiteral("Tahoma")}});
        FcChar8* file = nullptr;
        FcCache* cache = FcDirCacheLoad(reinterpret_cast<const FcChar8*>("/usr/share/wine/fonts"),
                                        nullptr, &file);
        QVERIFY(cache && file);
        // Its name alone: fontconfig's path may differ in its slashes from the kernel's.
        const QByteArray cacheFile = QFileInfo(QFile::decodeName(reinterpret_cast<const char*>(file)))
                                         .fileName().toLocal8Bit();
        FcStrFree(file);
        FcDirCacheUnload(cache);
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(!maps.readAll().contains(cacheFile), cacheFile.constData());
    }

    // Files that are not whole fonts give no table, and nothing is read outside them.
    void oddFontFilesGiveNoTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray header = QByteArray::fromHex("00010000" "0001" "0000000000000000");
        const QByteArray record = QByteArrayLiteral("gasp") + QByteArray::fromHex("00000000");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a font") << QByteArrayLiteral("GIF89a, not a font at all");
        QTest::newRow("directory cut short") << header + record;
        QTest::newRow("table past the end") << header + record + QByteArray::fromHex("0000001c" "00000100") + QByteArray(8, 0);
        QTest::newRow("offset overflowing") << header + record + QByteArray::fromHex("ffffffff" "00000010");
        QTest::newRow("65535 tables, none there") << QByteArray::fromHex("00010000" "ffff" "0000000000000000");
    }
    void oddFontFilesGiveNoTable()
    {
        QFETCH(QByteArray, bytes);
        QBuffer file(&bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(platform::fontFileTable(file, "gasp"), QByteArray());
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
