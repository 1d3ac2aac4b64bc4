#include "Theme.h"

#include <QDir>
#include <QFontDatabase>

namespace theme {

void registerFonts()
{
    const QDir wineFonts(QStringLiteral("/usr/share/wine/fonts"));
    for (const QString& file : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}) {
        if (wineFonts.exists(file))
            QFontDatabase::addApplicationFont(wineFonts.filePath(file));
    }
}

bool trySetStyle(const QString&)
{
    return true;
}

} // namespace theme
