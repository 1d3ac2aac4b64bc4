#pragma once
// Writes Windows icon files: 32-bit BGRA bitmaps, bottom row first, with an all-zero
// AND mask, so every pixel is drawn as its alpha says.

#include <QByteArray>
#include <QImage>
#include <QList>

QByteArray icoFile(const QList<QImage>& images);
