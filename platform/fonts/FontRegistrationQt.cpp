// Qt reads the file and registers its faces itself.

#include "platform/fonts/FontRegistration.h"

#include <QFontDatabase>

namespace platform {

QList<QStringList> registerFontFiles(const QStringList& paths)
{
    QList<QStringList> families;
    for (const QString& path : paths)
        families << QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
    return families;
}

} // namespace platform
