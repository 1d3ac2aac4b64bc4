// Writes text drawn by FreeType alone to a PNG, beside which a screenshot of the program
// can be laid: ftref FONT PIXELS TEXT OUT.png [INK BACKGROUND], colours as #RRGGBB.

#include "FreeTypeText.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: %s FONT PIXELS TEXT OUT.png [INK BACKGROUND]\n", argv[0]);
        return 2;
    }
    const QColor ink(argc == 7 ? argv[5] : "#000000");
    const QColor background(argc == 7 ? argv[6] : "#EFEBE7");
    const QImage image = freeTypeText(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toInt(),
                                      QString::fromUtf8(argv[3]), ink, background);
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "%s: cannot draw or write\n", argv[0]);
        return 1;
    }
    return 0;
}
