/*
 * Finds a resource's bytes by type and name and decodes pictures from them. Lookups first check a
 * shared set of paths marked missing, so a marked resource fails in findImages as well, without
 * the store being asked.
 */
#include "Resources.h"

#include "platform/resources/ResourceStore.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>

namespace platform {

namespace {
QSet<QString> g_missing;
QString resourcePath(const QString& type, const QString& name)
{
    return QStringLiteral(":/%1/%2").arg(type, name);
}
} // namespace

std::optional<QByteArray> findResource(const QString& type, const QString& name)
{
    const QString path = resourcePath(type, name);
    if (g_missing.contains(path))
        return std::nullopt;
    return resources::read(type, name);
}

QList<QImage> findImages(const QString& type, const QString& name, const char* format)
{
    const auto bytes = findResource(type, name);
    return bytes ? decodeImages(*bytes, format) : QList<QImage>();
}

QList<QImage> decodeImages(const QByteArray& data, const char* format)
{
    QList<QImage> images;
    // QBuffer takes a non-const pointer and does not own the array, so this copy must outlive the
    // reader.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, format);
    // Read as the format named: Qt's reader would otherwise load every image plugin
    // installed to ask whether it would rather read the data.
    reader.setAutoDetectImageFormat(false);
    // Reads before jumping: a PNG gives one image, an icon file with three sizes gives three. An
    // image that fails to decode is skipped.
    do {
        const QImage image = reader.read();
        if (!image.isNull())
            images.append(image);
    } while (reader.jumpToNextImage());
    return images;
}

void setResourceMissingForTest(const QString& type, const QString& name, bool missing)
{
    const QString path = resourcePath(type, name);
    if (missing)
        g_missing.insert(path);
    else
        g_missing.remove(path);
}

} // namespace platform
