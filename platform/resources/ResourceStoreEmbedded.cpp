// Every resource of the program in Qt's resource system.

#include "platform/resources/ResourceStore.h"

namespace platform::resources {

std::optional<QByteArray> read(const QString& type, const QString& name)
{
    return readQtResource(type, name);
}

} // namespace platform::resources
