#pragma once
// The program's pictures decoded without Qt's image plugins. Asked for a PNG, Qt's image
// reader first loads every image plugin installed (GIF, ICO, JPEG and their libraries) to
// ask whether one of them would rather read it: a tenth of the program's start-up, for
// pictures that Qt's built-in PNG reader and a few lines for 32-bit icons decode.

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QImage>

#include <functional>

namespace platform {

// The picture of a PNG file, or a null image when the data is not one.
QImage decodePng(const QByteArray& png);

// Every picture of the icon file, in its order; entries in another form than 32-bit
// uncompressed or PNG are left to Qt's ICO reader. Empty when the data is no icon file.
QList<QImage> decodeIconFile(const QByteArray& ico);

// Every picture in the data through Qt's image reader for that format (its plugins).
QList<QImage> decodeWithQt(const QByteArray& data, const char* format);

// An icon whose pictures are made by `make` the first time anything asks for them (a
// size, a pixmap, whether it is null), for icons that may never be seen: the tray icon's
// pictures, all sizes of them, are decoded only once the icon is to be shown.
QIcon iconMadeWhenNeeded(std::function<QIcon()> make);

// An icon of the pictures `make` gives, made whenever something asks and let go as soon
// as the event loop is back: for an icon handed to the window system in all its sizes
// when a window is made, whose pictures would otherwise stay in memory for nothing.
QIcon iconMadeWhenAsked(std::function<QList<QImage>()> make);

} // namespace platform
