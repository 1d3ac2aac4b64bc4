#pragma once
// Making a font file's faces available to the toolkit, the system's own way
// (FontRegistrationFontconfig.cpp, FontRegistrationQt.cpp).

#include <QStringList>

namespace platform {

// Registers the files' faces with the toolkit for this run; for each file its family
// names, empty where the file cannot be read as a font.
QList<QStringList> registerFontFiles(const QStringList& paths);

} // namespace platform
