// Resources embedded with Qt's resource system.

#include "platform/resources/ResourceStore.h"

#include <QResource>

namespace platform::resources {

std::optional<QByteArray> readQtResource(const QString& type, const QString& name)
{
    QResource resource(QStringLiteral(":/%1/%2").arg(type, name));
    // An empty resource is reported as missing too.
    if (!resource.isValid() || resource.size() == 0)
        return std::nullopt;
    // The entry may be stored compressed; data() would then return the packed bytes.
    return resource.uncompressedData();
}

} // namespace platform::resources
