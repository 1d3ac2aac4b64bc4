// Windows. Qt draws text with FreeType here (FontEngineWin32.conf), from the font files
// the registry lists (HKLM\...\Fonts): Windows' own Tahoma and Arial among them. Wine lists
// there only the fonts it found outside the prefix, not Tahoma in the prefix's Fonts
// folder; and Qt's FreeType list knows no "MS Shell Dlg", the name by which Windows gives
// its dialog font, which GDI resolves through the registry's FontSubstitutes.

#include "platform/fonts/FontFiles.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QSettings>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace platform {

namespace {

const QString kThemeFamily = QStringLiteral("Tahoma");

// Whether Qt can draw the family: a family named by the system but without a file of its
// own in the list has no faces.
bool hasFaces(const QString& family)
{
    return !QFontDatabase::styles(family).isEmpty();
}

QString fontsFolder()
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return folder;
}

// The family GDI would draw for `family` by Windows' table of substitutes, without the
// character set that some of its entries name ("Arial,204").
QString systemSubstitute(const QString& family)
{
    const QSettings substitutes(
        QStringLiteral(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\FontSubstitutes)"),
        QSettings::NativeFormat);
    return substitutes.value(family).toString().section(u',', 0, 0).trimmed();
}

// Where Qt has no faces of `family`: the first of `candidates` it has, else the theme's face.
void standIn(const QString& family, QStringList candidates)
{
    if (family.isEmpty() || hasFaces(family))
        return;
    candidates.removeAll(QString());
    candidates << kThemeFamily;
    QFont::insertSubstitutions(family, candidates);
}

} // namespace

QStringList themeFontFiles()
{
    if (hasFaces(kThemeFamily))
        return {};
    QStringList files;
    const QDir folder(fontsFolder());
    for (const QString& file : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}) {
        if (!folder.path().isEmpty() && folder.exists(file))
            files << folder.filePath(file);
    }
    return files;
}

void standInForMissingFamilies()
{
    // The fonts Qt takes from the system for its own dialogs, message boxes and title bars.
    for (const QString& family : {QApplication::font().family(), QApplication::font("QMessageBox").family(),
                                  QFontDatabase::systemFont(QFontDatabase::TitleFont).family()})
        standIn(family, {systemSubstitute(family)});
    // Arial's twin in metrics, as fontconfig puts it in Arial's place on Linux.
    standIn(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
}

// FreeType's default here is full hinting, which for a face without hinting instructions
// (Wine's Tahoma) moves and widens the letters: smoothed "Notification time" 86 pixels wide
// instead of its 79. Hinted only up and down, the letters keep their own widths.
QFont::HintingPreference smoothTextHinting()
{
    return QFont::PreferVerticalHinting;
}

} // namespace platform
