#pragma once
// Resources carried by the program, found by type and name (in the program file on
// Windows, in Qt's resource system elsewhere). A lookup can fail.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace platform {

// The bytes of the resource, or nothing when the program does not carry it.
std::optional<QByteArray> findResource(const QString& type, const QString& name);

// Every image of a picture resource (an icon file holds several), decoded; none when
// the resource is missing or cannot be read.
QList<QImage> findImages(const QString& type, const QString& name, const char* format);
// Every image of picture data in the format named ("PNG", "ICO"), read by Qt's reader
// for that format; none when the data cannot be read.
QList<QImage> decodeImages(const QByteArray& data, const char* format);

// Lets a test make one resource missing (missing = true) or bring it back.
void setResourceMissingForTest(const QString& type, const QString& name, bool missing);

} // namespace platform
