#pragma once
// Text drawn by FreeType alone, as the font's makers meant it at a small size: the
// glyphs' own bitmaps where the font carries them, otherwise the hinted outline in black
// and white. The reference for how the program's small Tahoma must look.

#include <QColor>
#include <QImage>
#include <QString>

// Draws text from the font file at the pixel size, from a pen at (pad, pad + ascent),
// each glyph advanced by its hinted advance, without kerning. A null image when the font
// cannot be read.
QImage freeTypeText(const QString& fontFile, int pixelSize, const QString& text, QColor ink,
                    QColor background, int pad = 2);
