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

// fontconfig matches every family asked for, Arial with its metric twin among them.
void standInForMissingFamilies() {}

// fontconfig's setting, the user's.
QFont::HintingPreference smoothTextHinting() { return QFont::PreferDefaultHinting; }

} // namespace platform
