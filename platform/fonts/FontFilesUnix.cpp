// Tahoma on Linux: Debian's fonts-wine ships it in a folder fontconfig does not search.

#include "platform/fonts/FontFiles.h"

#include <QDir>

namespace platform {

QStringList themeFontFiles()
{
    QStringList files;
    const QDir wineFonts(QStringLiteral("/usr/share/wine/fonts"));
    for (const QString& file : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}) {
        if (wineFonts.exists(file))
            files << wineFonts.filePath(file);
    }
    return files;
}

} // namespace platform
