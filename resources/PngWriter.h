#pragma once
// Writes 8-bit RGB PNG files whose rows are stored unfiltered.

#include <QByteArray>
#include <QImage>

// The image's pixels, alpha dropped; zlib-compressed at the given level (0-9).
QByteArray rgbPngFile(const QImage& image, int level);
