/*
 * Draws one line of text in two passes over its code points: the first adds up the advances for
 * the image's width, the second loads each glyph again and copies its set pixels at a moving pen.
 * Both passes use the same flags and skip glyphs that fail to load, so the measured width fits
 * what is drawn. A failure to open the library or face, or to set the size, returns a null image.
 */
#include "FreeTypeText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

QImage freeTypeText(const QString& fontFile, int pixelSize, const QString& text, QColor ink,
                    QColor background, int pad)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    // Guards are destroyed in reverse order, so the face goes before the library that owns it.
    const std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryGuard(library, FT_Done_FreeType);
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.toLocal8Bit().constData(), 0, &face) != 0)
        return {};
    const std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceGuard(face, FT_Done_Face);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0)
        return {};

    const int ascent = int(face->size->metrics.ascender >> 6);
    // Metrics are in 64ths of a pixel and the descender is negative: 704 and -192 give (704 + 192)
    // >> 6 = 14 pixels.
    const int height = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    // Monochrome loading takes the embedded bitmap of this size where there is one.
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;
    int width = 0;
    for (const uint code : text.toUcs4()) {
        if (FT_Load_Char(face, code, flags) == 0)
            width += int(face->glyph->advance.x >> 6);
    }
    QImage image(width + 2 * pad, height + 2 * pad, QImage::Format_RGB32);
    image.fill(background);
    int penX = pad;
    for (const uint code : text.toUcs4()) {
        if (FT_Load_Char(face, code, flags) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* line = bitmap.buffer + qsizetype(row) * bitmap.pitch;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                // Monochrome rows hold eight pixels a byte, leftmost in the highest bit: column 10
                // is byte 1, mask 0x20.
                const bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (line[col >> 3] & (0x80 >> (col & 7)))
                                                                        : line[col] >= 128;
                const int x = penX + slot->bitmap_left + int(col);
                const int y = pad + ascent - slot->bitmap_top + int(row);
                if (on && image.rect().contains(x, y))
                    image.setPixelColor(x, y, ink);
            }
        }
        penX += int(slot->advance.x >> 6);
    }
    return image;
}
