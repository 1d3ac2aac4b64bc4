#include "Pictures.h"

#include <QBuffer>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <QtEndian>

#include <zlib.h>

#include <memory>
#include <optional>
#include <utility>

namespace platform {

namespace {

constexpr qsizetype kDirectoryHeader = 6;
constexpr qsizetype kDirectoryEntry = 16;
constexpr quint32 kBitmapHeader = 40;

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }

// A 32-bit uncompressed bitmap entry: bottom-up rows of blue, green, red, alpha, then the
// AND mask, which the alpha channel makes redundant. Null when the entry is of another
// kind.
QImage decodeBitmap(const QByteArray& data, quint32 offset, quint32 size)
{
    if (offset > quint32(data.size()) || size > quint32(data.size()) - offset || size < kBitmapHeader)
        return {};
    const char* p = data.constData() + offset;
    const quint32 headerSize = le32(p);
    const auto width = qint32(le32(p + 4));
    const auto height = qint32(le32(p + 8)); // the colour part and the mask together
    const quint16 bits = le16(p + 14);
    const quint32 compression = le32(p + 16);
    if (headerSize < kBitmapHeader || headerSize > size || bits != 32 || compression != 0 || width <= 0 ||
        width > 1024 || height != 2 * width)
        return {};
    const int n = width;
    const quint64 pixelBytes = quint64(n) * quint64(n) * 4;
    if (pixelBytes > size - headerSize)
        return {};
    // Premultiplied, as pixmaps and the window system's icons want it.
    QImage image(n, n, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const char* pixels = p + headerSize;
    bool anyAlpha = false;
    for (int y = 0; y < n; ++y) {
        const char* row = pixels + qsizetype(n - 1 - y) * n * 4;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < n; ++x) {
            const auto* px = reinterpret_cast<const uchar*>(row + x * 4);
            out[x] = qPremultiply(qRgba(px[2], px[1], px[0], px[3]));
            anyAlpha = anyAlpha || px[3] != 0;
        }
    }
    // Without any alpha the mask would decide what is transparent: left to Qt.
    return anyAlpha ? image : QImage();
}

quint32 be32(const char* p) { return qFromBigEndian<quint32>(p); }

// A PNG as the program's own generator writes it: 8-bit RGB, not interlaced, no chunks but
// the image's, every row stored unfiltered. Such rows are the picture's rows as they
// stand, so inflating them is all the decoding there is; through libpng the header band,
// decoded at every start, cost four times as much. Each chunk's checksum is checked, as
// libpng does; the zlib stream's own checksum, a sum over every inflated byte (half the
// work left), is not: the chunks' checksums have vouched for the bytes already. Nothing
// when the file is of another kind (Qt's reader takes it then).
std::optional<QImage> decodeUnfilteredRgb(const QByteArray& png)
{
    constexpr qsizetype kSignature = 8;
    constexpr qsizetype kChunkFrame = 12; // length, type and checksum
    constexpr quint32 kMaxSide = 4096; // the image is allocated before inflating
    if (png.size() < kSignature + kChunkFrame + 13 || !png.startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    const char* p = png.constData();
    quint32 width = 0;
    quint32 height = 0;
    QByteArray stream; // the IDAT chunks' data, joined where there are several
    QByteArrayView first;
    int idats = 0;
    bool ended = false;
    for (qsizetype at = kSignature; !ended;) {
        if (png.size() - at < kChunkFrame)
            return std::nullopt;
        const quint32 length = be32(p + at);
        if (length > quint32(png.size() - at - kChunkFrame))
            return std::nullopt;
        const QByteArrayView type(p + at + 4, 4);
        const char* data = p + at + 8;
        const auto* typeAndData = reinterpret_cast<const Bytef*>(p + at + 4);
        if (crc32(crc32(0, nullptr, 0), typeAndData, length + 4) != be32(data + length))
            return std::nullopt; // damaged
        if (at == kSignature) {
            if (type != "IHDR" || length != 13)
                return std::nullopt;
            width = be32(data);
            height = be32(data + 4);
            // Bit depth 8, RGB, deflate, the standard filters, not interlaced.
            if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
                QByteArrayView(data + 8, 5) != QByteArrayView("\x08\x02\x00\x00\x00", 5))
                return std::nullopt;
        } else if (type == "IDAT") {
            if (++idats == 1) {
                first = QByteArrayView(data, length);
            } else {
                if (idats == 2)
                    stream.append(first);
                stream.append(data, length);
            }
        } else if (type == "IEND") {
            ended = true;
        } else {
            return std::nullopt; // colour space, text and the like: Qt reads those
        }
        at += kChunkFrame + length;
    }
    const QByteArrayView zlib = idats > 1 ? QByteArrayView(stream) : first;
    // The zlib header: deflate, its check bits right, no preset dictionary.
    if (zlib.size() < 2 || (uchar(zlib[0]) & 0x0f) != Z_DEFLATED ||
        ((uchar(zlib[0]) << 8) | uchar(zlib[1])) % 31 != 0 || (uchar(zlib[1]) & 0x20) != 0)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_RGB888);
    if (image.isNull())
        return std::nullopt;
    // Each row's filter byte, then its pixels straight into the image's row.
    z_stream inflater{};
    if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    inflater.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(zlib.data() + 2));
    inflater.avail_in = uInt(zlib.size() - 2);
    const auto fill = [&inflater](uchar* out, qsizetype size) {
        inflater.next_out = out;
        inflater.avail_out = uInt(size);
        while (inflater.avail_out > 0) {
            const int status = inflate(&inflater, Z_NO_FLUSH);
            if (status != Z_OK && !(status == Z_STREAM_END && inflater.avail_out == 0))
                return false; // damaged, or ended short
        }
        return true;
    };
    bool whole = true;
    for (quint32 y = 0; whole && y < height; ++y) {
        uchar filter = 0xff;
        whole = fill(&filter, 1) && filter == 0 // 0: a row as it stands
            && fill(image.scanLine(int(y)), qsizetype(width) * 3);
    }
    // Nothing may follow the last row.
    uchar beyond = 0;
    inflater.next_out = &beyond;
    inflater.avail_out = 1;
    whole = whole && inflate(&inflater, Z_FINISH) == Z_STREAM_END && inflater.avail_out == 1;
    inflateEnd(&inflater);
    if (!whole)
        return std::nullopt;
    // In the form Qt's reader gives an opaque picture, the one the screen takes as it is.
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage decodePng(const QByteArray& png)
{
    if (std::optional<QImage> image = decodeUnfilteredRgb(png))
        return *image;
    QByteArray bytes = png;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false); // Qt's own reader, no plugin asked
    return reader.read();
}

QList<QImage> decodeIconFile(const QByteArray& ico)
{
    if (ico.size() < kDirectoryHeader)
        return {};
    const char* p = ico.constData();
    const quint16 count = le16(p + 4);
    if (le16(p) != 0 || le16(p + 2) != 1 || count == 0 || kDirectoryHeader + count * kDirectoryEntry > ico.size())
        return {};
    QList<QImage> images;
    for (int i = 0; i < count; ++i) {
        const char* entry = p + kDirectoryHeader + i * kDirectoryEntry;
        const quint32 size = le32(entry + 8);
        const quint32 offset = le32(entry + 12);
        QImage image;
        if (offset < quint32(ico.size()) && size <= quint32(ico.size()) - offset && size >= 8 &&
            ico.sliced(offset, 8) == QByteArrayLiteral("\x89PNG\r\n\x1a\n"))
            image = decodePng(ico.sliced(offset, size));
        else
            image = decodeBitmap(ico, offset, size);
        if (image.isNull())
            return decodeWithQt(ico, "ICO");
        images.append(image);
    }
    return images;
}

QList<QImage> decodeWithQt(const QByteArray& data, const char* format)
{
    QList<QImage> images;
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, format);
    do {
        const QImage image = reader.read();
        if (!image.isNull())
            images.append(image);
    } while (reader.jumpToNextImage());
    return images;
}

namespace {

// Hands every question on to the icon `make` gives, made at the first of them. Copies of
// the icon share it.
class MadeWhenNeeded : public QIconEngine {
public:
    struct Shared {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };
    explicit MadeWhenNeeded(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("tockly.madeWhenNeeded"); }
    QIconEngine* clone() const override { return new MadeWhenNeeded(m_shared); }

private:
    QIcon& icon()
    {
        if (!m_shared->icon)
            m_shared->icon = std::exchange(m_shared->make, {})();
        return *m_shared->icon;
    }
    std::shared_ptr<Shared> m_shared;
};

// Pictures made whenever asked and let go once the event loop is back; only their sizes
// stay known. Pixmaps are made here, not by a QIcon, whose engine would keep each one it
// hands out in the pixmap cache. Copies of the icon share it.
class MadeWhenAsked : public QIconEngine {
public:
    struct Shared {
        std::function<QList<QImage>()> make;
        std::optional<QList<QImage>> pictures;
        std::optional<QList<QSize>> sizes;
    };
    explicit MadeWhenAsked(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap drawn = pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state);
        const QSize size = drawn.size().scaled(rect.size(), Qt::KeepAspectRatio);
        painter->drawPixmap(QRect(QPoint(), size).translated(rect.center() - QRect(QPoint(), size).center()), drawn);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const QImage* best = nearest(size);
        if (!best)
            return {};
        const QSize fitted = actualSizeOf(*best, size);
        return QPixmap::fromImage(best->size() == fitted ? *best
                                                        : best->scaled(fitted, Qt::KeepAspectRatio,
                                                                       Qt::SmoothTransformation));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const QImage* best = nearest(size);
        return best ? actualSizeOf(*best, size) : QSize();
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        if (!m_shared->sizes) {
            QList<QSize> sizes;
            for (const QImage& picture : pictures())
                sizes.append(picture.size());
            m_shared->sizes = sizes;
        }
        return *m_shared->sizes;
    }
    bool isNull() override { return availableSizes(QIcon::Normal, QIcon::Off).isEmpty(); }
    QString key() const override { return QStringLiteral("tockly.madeWhenAsked"); }
    QIconEngine* clone() const override { return new MadeWhenAsked(m_shared); }

private:
    static QSize actualSizeOf(const QImage& picture, const QSize& asked)
    {
        const QSize size = picture.size();
        return size.width() > asked.width() || size.height() > asked.height()
                   ? size.scaled(asked, Qt::KeepAspectRatio)
                   : size;
    }
    // The smallest picture at least as large as asked, or else the largest.
    const QImage* nearest(const QSize& asked)
    {
        const QImage* best = nullptr;
        for (const QImage& picture : pictures()) {
            const bool fits = picture.width() >= asked.width() && picture.height() >= asked.height();
            const bool bestFits = best && best->width() >= asked.width() && best->height() >= asked.height();
            if (!best || (fits && (!bestFits || picture.width() < best->width())) ||
                (!fits && !bestFits && picture.width() > best->width()))
                best = &picture;
        }
        return best;
    }
    const QList<QImage>& pictures()
    {
        if (!m_shared->pictures) {
            m_shared->pictures = m_shared->make();
            // All the sizes a window system asks for in one go come from one making.
            QTimer::singleShot(0, [weak = std::weak_ptr<Shared>(m_shared)] {
                if (const auto shared = weak.lock())
                    shared->pictures.reset();
            });
        }
        return *m_shared->pictures;
    }
    std::shared_ptr<Shared> m_shared;
};

} // namespace

QIcon iconMadeWhenNeeded(std::function<QIcon()> make)
{
    auto shared = std::make_shared<MadeWhenNeeded::Shared>();
    shared->make = std::move(make);
    return QIcon(new MadeWhenNeeded(std::move(shared)));
}

QIcon iconMadeWhenAsked(std::function<QList<QImage>()> make)
{
    auto shared = std::make_shared<MadeWhenAsked::Shared>();
    shared->make = std::move(make);
    return QIcon(new MadeWhenAsked(std::move(shared)));
}

} // namespace platform

