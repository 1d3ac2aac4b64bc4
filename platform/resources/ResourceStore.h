#pragma once
// Where the program's resources are kept: the program file itself on Windows, Qt's
// resource system (":/TYPE/NAME") elsewhere and for what Qt keeps for the program.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::resources {

// The bytes of the resource, or nothing when the program does not carry it. The bytes
// stay valid for the life of the process.
std::optional<QByteArray> read(const QString& type, const QString& name);

// The bytes of a resource in Qt's resource system.
std::optional<QByteArray> readQtResource(const QString& type, const QString& name);

} // namespace platform::resources
