/*
 * Looks resources up by type and name and turns them into images, choosing the decoder by format.
 * Lookups pass a set of paths that tests can mark as missing.
 */
#include "Resources.h"

#include "Pictures.h"
#include "platform/resources/ResourceStore.h"

#include <QSet>

namespace platform {

namespace {
// Holds paths as resourcePath() builds them, so the lookup and the setter must both go through it.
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

// The list is empty when the resource is missing or its PNG data can't be decoded.
QList<QImage> findImages(const QString& type, const QString& name, const char* format)
{
    QList<QImage> images;
    auto bytes = findResource(type, name);
    if (!bytes)
        return images;
    // The program's own pictures without Qt's image plugins (see Pictures.h).
    if (qstricmp(format, "ICO") == 0)
        return decodeIconFile(*bytes);
    if (qstricmp(format, "PNG") == 0) {
        const QImage image = decodePng(*bytes);
        if (!image.isNull())
            images.append(image);
        return images;
    }
    return decodeWithQt(*bytes, format);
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
