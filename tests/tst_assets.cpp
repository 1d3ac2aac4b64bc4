// The embedded assets: every resource is found, and the header picture and the icons
// have the exact layout and colours that the program and the desktop rely on.

#include "support/TestMain.h"

#include "platform/resources/Resources.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <cmath>
#include <QtTest>

namespace {

quint32 le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 be32(const QByteArray& b, qsizetype at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}

QByteArray resource(const char* type, const char* name)
{
    const auto bytes = platform::findResource(QString::fromLatin1(type), QString::fromLatin1(name));
    return bytes ? *bytes : QByteArray();
}

// One image of an icon file, as its directory entry describes it.
struct IconEntry {
    int width = 0;
    int height = 0;
    int colours = 0;
    int planes = 0;
    int bitCount = 0;
    QByteArray bitmap; // header, pixels and mask
};

QList<IconEntry> iconEntries(const QByteArray& ico)
{
    QList<IconEntry> entries;
    if (ico.size() < 6 || le16(ico, 0) != 0 || le16(ico, 2) != 1)
        return entries;
    const int count = le16(ico, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * i;
        if (at + 16 > ico.size())
            return {};
        IconEntry e;
        e.width = quint8(ico[at]) ? quint8(ico[at]) : 256;
        e.height = quint8(ico[at + 1]) ? quint8(ico[at + 1]) : 256;
        e.colours = quint8(ico[at + 2]);
        e.planes = le16(ico, at + 4);
        e.bitCount = le16(ico, at + 6);
        const quint32 size = le32(ico, at + 8);
        const quint32 offset = le32(ico, at + 12);
        if (qsizetype(offset) + qsizetype(size) > ico.size())
            return {};
        e.bitmap = ico.mid(offset, size);
        entries.append(e);
    }
    return entries;
}

// Pixel (x, y), counted from the top, of a 32-bit bitmap stored bottom row first.
QRgb bitmapPixel(const QByteArray& bitmap, int n, int x, int y)
{
    const qsizetype at = 40 + (qsizetype(n - 1 - y) * n + x) * 4;
    return qRgba(quint8(bitmap[at + 2]), quint8(bitmap[at + 1]), quint8(bitmap[at]),
                 quint8(bitmap[at + 3]));
}

// Checks the bitmap header and size of one n x n, 32-bit image with its AND mask.
void verifyBitmap(const QByteArray& bitmap, int n)
{
    const int maskRow = ((n + 31) / 32) * 4;
    QCOMPARE(bitmap.size(), 40 + n * n * 4 + maskRow * n);
    QCOMPARE(le32(bitmap, 0), 40u);                // header size
    QCOMPARE(le32(bitmap, 4), quint32(n));         // width
    QCOMPARE(le32(bitmap, 8), quint32(2 * n));     // colour part and mask together
    QCOMPARE(le16(bitmap, 12), quint16(1));        // planes
    QCOMPARE(le16(bitmap, 14), quint16(32));       // bits per pixel, no palette
    QCOMPARE(le32(bitmap, 16), 0u);                // uncompressed
    QCOMPARE(le32(bitmap, 32), 0u);                // no colour table
    QCOMPARE(bitmap.mid(40 + n * n * 4), QByteArray(maskRow * n, '\0'));
}

// Every image of a picture resource, as ARGB32.
QList<QImage> images(const char* type, const char* name, const char* format)
{
    QList<QImage> out;
    for (const QImage& image : platform::findImages(QString::fromLatin1(type),
                                                     QString::fromLatin1(name), format))
        out.append(image.convertToFormat(QImage::Format_ARGB32));
    return out;
}

// How far a larger drawing, brought down to the size of a smaller one, is from it: the
// mean difference over every channel of every pixel, 0..255.
double meanDifference(const QImage& large, const QImage& small)
{
    const QImage down = large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QRgb a = down.pixel(x, y);
            const QRgb b = small.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
        }
    return sum / (4.0 * small.width() * small.height());
}

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff)).append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

// An icon file of one n x n entry holding the given bytes.
QByteArray iconFile(int n, quint16 bitCount, const QByteArray& entry)
{
    QByteArray ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, 1);
    ico.append(char(n)).append(char(n)).append(char(0)).append(char(0));
    put16(ico, 1);
    put16(ico, bitCount);
    put32(ico, quint32(entry.size()));
    put32(ico, 22);
    return ico + entry;
}

// A 16 x 16 picture in a few colours, with transparent, opaque and half-covered pixels.
QImage samplePicture()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, qRgba(x * 16, y * 16, 200, x < 4 ? 0 : (y < 8 ? 255 : 128)));
    return image;
}

// The sample as a 24-bit bitmap entry: no alpha, transparency from the AND mask.
QByteArray bitmap24Entry()
{
    const QImage image = samplePicture();
    QByteArray out;
    for (quint32 v : {40u, 16u, 32u})
        put32(out, v);
    put16(out, 1);
    put16(out, 24);
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    for (int y = 15; y >= 0; --y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = image.pixel(x, y);
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
    for (int y = 15; y >= 0; --y) // mask rows of 32 bits: the first four columns transparent
        out.append(char(0xf0)).append(QByteArray(3, '\0'));
    return out;
}

QByteArray pngEntry()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    samplePicture().save(&buffer, "PNG");
    return png;
}

const QRgb kBeige = qRgb(232, 218, 204);
const QRgb kBottomLine = qRgb(179, 167, 156);
const QRgb kWhite = qRgb(255, 255, 255);

} // namespace

class TestAssets : public QObject {
    Q_OBJECT
private slots:
    void everyResourceLoads_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("header") << "PNG" << "PNG_TOP_BG" << QByteArray("PNG");
        QTest::newRow("program icon") << "ICON" << "MAINICON" << QByteArray("ICO");
        QTest::newRow("tray icon") << "ICON" << "TRAYICON" << QByteArray("ICO");
        QTest::newRow("header 2x") << "PNG" << "PNG_TOP_BG@2x" << QByteArray("PNG");
        QTest::newRow("program icon 2x") << "ICON" << "MAINICON@2x" << QByteArray("ICO");
        QTest::newRow("tray icon sizes") << "ICON" << "TRAYICON_SIZES" << QByteArray("ICO");
        QTest::newRow("chime") << "WAVE" << "WAV_TRIPLE_BEEP" << QByteArray();
    }
    void everyResourceLoads()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const auto bytes = platform::findResource(type, name);
        QVERIFY(bytes.has_value());
        QVERIFY(!bytes->isEmpty());
        if (format.isEmpty()) {
            QCOMPARE(bytes->left(4), QByteArray("RIFF"));
            QCOMPARE(bytes->mid(8, 4), QByteArray("WAVE"));
            return;
        }
        // Decodable by the same readers the program uses, every image of it.
        QByteArray copy = *bytes;
        QBuffer buffer(&copy);
        QImageReader reader(&buffer, format);
        int images = 0;
        do {
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            ++images;
        } while (reader.jumpToNextImage());
        const QHash<QString, int> counts{{QStringLiteral("MAINICON"), 6},
                                          {QStringLiteral("MAINICON@2x"), 6},
                                          {QStringLiteral("TRAYICON_SIZES"), 8}};
        QCOMPARE(images, counts.value(name, 1));
    }

    // Pictures are read by Qt's readers for the format named: every image of a file, and
    // nothing, without a crash, from a file that is damaged or of another kind.
    void picturesDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QList<QSize>>("sizes");
        const QByteArray program = resource("ICON", "MAINICON");
        const QByteArray header = resource("PNG", "PNG_TOP_BG");
        const QList<QSize> sixteen{QSize(16, 16)};
        QTest::newRow("header") << header << QByteArray("PNG") << QList<QSize>{QSize(650, 56)};
        QTest::newRow("program icon") << program << QByteArray("ICO")
                                      << QList<QSize>{{128, 128}, {64, 64}, {48, 48}, {32, 32}, {24, 24}, {16, 16}};
        QTest::newRow("PNG entry") << iconFile(16, 32, pngEntry()) << QByteArray("ICO") << sixteen;
        QTest::newRow("24-bit entry and mask") << iconFile(16, 24, bitmap24Entry()) << QByteArray("ICO") << sixteen;
        QTest::newRow("header cut short") << header.left(header.size() / 2) << QByteArray("PNG") << QList<QSize>{};
        QTest::newRow("icon cut short") << program.left(program.size() / 2) << QByteArray("ICO") << QList<QSize>{};
        QTest::newRow("directory only") << program.left(6 + 16 * 6) << QByteArray("ICO") << QList<QSize>{};
        QTest::newRow("not an icon") << QByteArray("GIF89a") << QByteArray("ICO") << QList<QSize>{};
        QTest::newRow("not a PNG") << QByteArray("\x89PNG\r\n\x1a\n") << QByteArray("PNG") << QList<QSize>{};
        QTest::newRow("empty") << QByteArray() << QByteArray("ICO") << QList<QSize>{};
    }
    void picturesDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QFETCH(QList<QSize>, sizes);
        QList<QSize> decoded;
        for (const QImage& image : platform::decodeImages(bytes, format))
            decoded.append(image.size());
        QCOMPARE(decoded, sizes);
    }

    void headerPicture()
    {
        const QByteArray png = resource("PNG", "PNG_TOP_BG");
        QCOMPARE(png.left(8), QByteArray("\x89PNG\r\n\x1a\n"));
        QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
        QCOMPARE(be32(png, 8), 13u);
        QCOMPARE(be32(png, 16), 650u);
        QCOMPARE(be32(png, 20), 56u);
        QCOMPARE(int(png[24]), 8); // bit depth
        QCOMPARE(int(png[25]), 2); // RGB, no alpha
        QCOMPARE(int(png[28]), 0); // not interlaced

        const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(650, 56));
        const QRect box(QPoint(17, 10), QPoint(49, 46));
        int black = 0;
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 650; ++x) {
                const QRgb p = image.pixel(x, y) | 0xff000000;
                if (y == 55) {
                    QCOMPARE(p, kBottomLine);
                } else if (!box.contains(x, y)) {
                    if (p != kBeige)
                        QFAIL(qPrintable(QStringLiteral("(%1, %2) is not beige").arg(x).arg(y)));
                } else if (p == qRgb(0, 0, 0)) {
                    ++black;
                }
            }
        // A solid pictogram that reaches all four sides of its box, not a faint smudge.
        QVERIFY2(black > 200, qPrintable(QString::number(black)));
        auto inkInRow = [&image](int y) {
            for (int x = 17; x <= 49; ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
            return false;
        };
        auto inkInColumn = [&image](int x) {
            for (int y = 10; y <= 46; ++y)
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
            return false;
        };
        QVERIFY(inkInRow(12) && inkInRow(44) && inkInColumn(18) && inkInColumn(48));
    }

    void trayIcon()
    {
        const QByteArray ico = resource("ICON", "TRAYICON");
        QCOMPARE(ico.size(), 1150);
        const auto entries = iconEntries(ico);
        QCOMPARE(entries.size(), 1);
        const IconEntry& e = entries.first();
        QCOMPARE(e.width, 16);
        QCOMPARE(e.height, 16);
        QCOMPARE(e.colours, 0);
        QCOMPARE(e.planes, 1);
        QCOMPARE(e.bitCount, 32);
        QCOMPARE(le32(ico, 6 + 12), 22u); // the bitmap follows the directory directly
        QCOMPARE(e.bitmap.size(), 1128);
        verifyBitmap(e.bitmap, 16);

        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool side = x == 0 || x == 15;
                const bool corner = side && (y == 0 || y == 15);
                const bool nextToCorner = side && (y == 1 || y == 14);
                const int alpha = corner ? 144 : nextToCorner ? 252 : 255;
                QCOMPARE(qAlpha(bitmapPixel(e.bitmap, 16, x, y)), alpha);
            }
        for (int x = 0; x < 16; ++x) {
            QCOMPARE(bitmapPixel(e.bitmap, 16, x, 0) | 0xff000000, qRgb(0x56, 0x55, 0x52));
            QCOMPARE(bitmapPixel(e.bitmap, 16, x, 15) | 0xff000000, qRgb(0x2F, 0x2E, 0x2B));
        }
        // The face: white ring at its four extremes, hands to 12 and 3 and not to 6 or 9.
        auto white = [&e](int x, int y) { return bitmapPixel(e.bitmap, 16, x, y) == kWhite; };
        for (const QPoint& p : {QPoint(7, 1), QPoint(8, 14), QPoint(1, 8), QPoint(14, 7),
                                QPoint(7, 4), QPoint(8, 6), QPoint(10, 7), QPoint(10, 8)})
            QVERIFY2(white(p.x(), p.y()), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint& p : {QPoint(7, 11), QPoint(8, 11), QPoint(4, 7), QPoint(4, 8),
                                QPoint(5, 5), QPoint(10, 10)})
            QVERIFY2(qGray(bitmapPixel(e.bitmap, 16, p.x(), p.y())) < 0x60,
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }

    void programIcon()
    {
        const auto entries = iconEntries(resource("ICON", "MAINICON"));
        const QList<int> sizes{128, 64, 48, 32, 24, 16};
        QCOMPARE(entries.size(), sizes.size());
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const int n = sizes[i];
            const IconEntry& e = entries[i];
            QCOMPARE(e.width, n);
            QCOMPARE(e.height, n);
            QCOMPARE(e.planes, 1);
            QCOMPARE(e.bitCount, 32);
            verifyBitmap(e.bitmap, n);
            // The grey square runs from the top shade to the bottom shade; its corners
            // are rounded off (the 16 px face only softened) and the clock is white.
            QCOMPARE(bitmapPixel(e.bitmap, n, n / 2, 0), qRgba(86, 85, 82, 255));
            QCOMPARE(bitmapPixel(e.bitmap, n, n / 2, n - 1), qRgba(47, 46, 43, 255));
            QCOMPARE(qAlpha(bitmapPixel(e.bitmap, n, 0, 0)), n == 16 ? 144 : 0);
            int white = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    white += bitmapPixel(e.bitmap, n, x, y) == kWhite ? 1 : 0;
            QVERIFY2(white > n * n / 20, qPrintable(QStringLiteral("%1 px").arg(n)));
        }
        // One picture serves the tray and the smallest program icon.
        const auto tray = iconEntries(resource("ICON", "TRAYICON"));
        QCOMPARE(tray.size(), 1);
        QCOMPARE(entries.last().bitmap, tray.first().bitmap);
    }

    // The pictures for dense screens and large panels: the same drawings with more
    // pixels, so each one brought down to its 1x size is (nearly) the 1x picture.
    void sharpVersions_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<QList<int>>("of"); // the 1x image each one draws anew
        const auto square = [](std::initializer_list<int> ns) {
            QList<QSize> out;
            for (int n : ns)
                out.append(QSize(n, n));
            return out;
        };
        QTest::newRow("header") << "PNG/PNG_TOP_BG@2x" << QList<QSize>{QSize(1300, 112)}
                                << QList<int>{0};
        QTest::newRow("program icon") << "ICON/MAINICON@2x" << square({256, 128, 96, 64, 48, 32})
                                      << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("tray icon") << "ICON/TRAYICON_SIZES"
                                   << square({20, 22, 24, 32, 40, 44, 48, 64})
                                   << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
    }
    void sharpVersions()
    {
        QFETCH(QString, resource);
        QFETCH(QList<QSize>, sizes);
        QFETCH(QList<int>, of);
        const QByteArray type = resource.section(u'/', 0, 0).toLatin1();
        const QByteArray name = resource.section(u'/', 1).toLatin1();
        const char* format = type == "PNG" ? "PNG" : "ICO";
        const QList<QImage> large = images(type, name, format);
        const QList<QImage> small =
            name == "PNG_TOP_BG@2x" ? images("PNG", "PNG_TOP_BG", "PNG")
            : name == "MAINICON@2x" ? images("ICON", "MAINICON", "ICO")
                                    : images("ICON", "TRAYICON", "ICO");
        QCOMPARE(large.size(), sizes.size());
        for (qsizetype i = 0; i < large.size(); ++i) {
            QCOMPARE(large[i].size(), sizes[i]);
            // Brought down by a whole factor it matches closely; by a fraction (the
            // panel sizes) the resampling itself blurs the edges a little.
            const bool whole = large[i].width() % small[of[i]].width() == 0;
            const double d = meanDifference(large[i], small[of[i]]);
            QVERIFY2(d < (whole ? 3 : 10),
                     qPrintable(QStringLiteral("%1 px: %2").arg(sizes[i].width()).arg(d)));
            // Drawn anew, not the small picture with its pixels repeated (which would
            // change none).
            if (large[i].width() == 2 * small[of[i]].width()) {
                const QImage doubled = small[of[i]].scaled(large[i].size());
                int changed = 0;
                for (int y = 0; y < doubled.height(); ++y)
                    for (int x = 0; x < doubled.width(); ++x)
                        changed += doubled.pixel(x, y) != large[i].pixel(x, y) ? 1 : 0;
                QVERIFY2(changed > 100,
                         qPrintable(QStringLiteral("%1 px: %2 changed").arg(sizes[i].width()).arg(changed)));
            }
        }
    }
};

TOCKLY_TEST_MAIN(TestAssets)
#include "tst_assets.moc"
