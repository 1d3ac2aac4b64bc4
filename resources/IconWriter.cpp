/*
 * Encodes every image to a bitmap first, since the directory that precedes them in the icon file
 * records each one's byte size and offset. Multi-byte fields go through put16 and put32, which
 * append them little-endian on any host.
 */
#include "IconWriter.h"

#include <QtEndian>

namespace {

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Needs a square image: the width alone sets both the row count and the sizes in the header.
QByteArray bitmap(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int n = image.width();
    // One bit per pixel, each row padded to 32 bits: n = 48 gives (79 / 32) * 4 = 8 bytes.
    const int maskRow = ((n + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);         // header size
    put32(out, quint32(n)); // width
    put32(out, quint32(2 * n)); // height: colour part and mask together
    put16(out, 1);          // planes
    put16(out, 32);         // bits per pixel
    put32(out, 0);          // no compression
    put32(out, quint32(n * n * 4 + maskRow * n));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = n - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < n; ++x) {
            const QRgb p = row[x];
            out.append(char(qBlue(p)));
            out.append(char(qGreen(p)));
            out.append(char(qRed(p)));
            out.append(char(qAlpha(p)));
        }
    }
    out.append(QByteArray(maskRow * n, '\0'));
    return out;
}

} // namespace

QByteArray icoFile(const QList<QImage>& images)
{
    QList<QByteArray> bitmaps;
    for (const QImage& image : images)
        bitmaps.append(bitmap(image));
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, quint16(images.size()));
    // The first bitmap follows the 6-byte header and one 16-byte entry per image, so six images
    // put it at 102.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int n = images[i].width();
        // One byte can't hold 256, so the format writes it as 0.
        out.append(char(n >= 256 ? 0 : n));
        out.append(char(n >= 256 ? 0 : n));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(bitmaps[i].size()));
        put32(out, offset);
        offset += quint32(bitmaps[i].size());
    }
    // Must keep the order of the entries, whose offsets are running sums of these sizes.
    for (const QByteArray& b : bitmaps)
        out.append(b);
    return out;
}
