// Icons read from PNG files, Qt's own standard icons among them, decoded by Qt's built-in
// PNG reader. Qt's pixmap icon engine first asks every image plugin installed whether it
// would rather read the file, which loads each of them (JPEG, GIF, ICO and their libraries,
// about 200 KB) into a program whose pictures are all PNG. Registered as an icon engine for
// the "png" suffix, the extension point Qt gives for file types.

#include "Pictures.h"

#include <QFile>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QImageReader>
#include <QPainter>

namespace platform {

namespace {

// Like Qt's own engine, reads a file only when a size it is the best for is first asked
// for (the style's standard icons come in 16, 32 and 128 pixels).
class PngIconEngine : public QIconEngine {
public:
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (QFile::exists(fileName))
            m_files.append({fileName, size, mode, state});
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        m_icon.addPixmap(pixmap, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        read(rect.size() * painter->device()->devicePixelRatio());
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        read(size);
        return m_icon.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        read(size * scale);
        return m_icon.pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        read(size);
        return m_icon.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        for (const File& file : std::as_const(m_files)) {
            if (file.size.isValid() && !file.read && file.mode == mode && file.state == state)
                sizes.append(file.size);
        }
        readAllOfUnknownSize();
        return sizes + m_icon.availableSizes(mode, state);
    }
    bool isNull() override { return m_files.isEmpty() && m_icon.isNull(); }
    QString key() const override { return QStringLiteral("tockly.png"); }
    QIconEngine* clone() const override { return new PngIconEngine(*this); }

private:
    struct File {
        QString name;
        QSize size; // invalid: as large as the file's picture
        QIcon::Mode mode;
        QIcon::State state;
        bool read = false;
    };

    static QImage readFile(const QString& name)
    {
        // A file named for a pixel density ("@2x") is left to Qt's reader, which gives its
        // picture that density.
        if (name.contains(u'@'))
            return QImageReader(name).read();
        QFile data(name);
        return data.open(QIODevice::ReadOnly) ? decodePng(data.readAll()) : QImage();
    }
    void read(File& file)
    {
        file.read = true;
        const QImage image = readFile(file.name);
        if (!image.isNull())
            m_icon.addPixmap(QPixmap::fromImage(image), file.mode, file.state);
    }
    void readAllOfUnknownSize()
    {
        for (File& file : m_files)
            if (!file.read && !file.size.isValid())
                read(file);
    }
    // The file the size is best drawn from: the smallest at least as large, else the largest.
    void read(const QSize& asked)
    {
        readAllOfUnknownSize();
        File* best = nullptr;
        const auto covers = [&asked](const File* f) {
            return f->size.width() >= asked.width() && f->size.height() >= asked.height();
        };
        for (File& file : m_files) {
            if (!file.size.isValid())
                continue;
            if (!best || (covers(&file) && (!covers(best) || file.size.width() < best->size.width())) ||
                (!covers(&file) && !covers(best) && file.size.width() > best->size.width()))
                best = &file;
        }
        if (best && !best->read)
            read(*best);
    }

    QList<File> m_files;
    QIcon m_icon;
};

class PngIconEnginePlugin : public QIconEnginePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "PngIconEngine.json")
public:
    // QIcon adds the file itself once the engine is made.
    QIconEngine* create(const QString&) override { return new PngIconEngine; }
};

} // namespace

} // namespace platform

#include "PngIconEngine.moc"
