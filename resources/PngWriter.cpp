#include "PngWriter.h"

#include <array>

namespace {

quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char b : bytes)
        c = table[(c ^ uchar(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void appendBe32(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendBe32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    appendBe32(out, crc32(typed));
}

} // namespace

QByteArray rgbPngFile(const QImage& image, int level)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray header;
    appendBe32(header, quint32(rgb.width()));
    appendBe32(header, quint32(rgb.height()));
    header.append(char(8)).append(char(2)).append(3, char(0)); // 8 bits, RGB, no interlace

    // Filter type 0 on every row: undoing PNG's per-row filters is a good part of decoding,
    // and this picture compresses as small without them.
    QByteArray rows;
    const qsizetype rowBytes = qsizetype(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y) {
        rows.append(char(0));
        rows.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rowBytes);
    }
    // qCompress gives a zlib stream behind four bytes of length.
    const QByteArray zlib = qCompress(rows, level).mid(4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", {});
    return png;
}
