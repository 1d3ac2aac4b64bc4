#pragma once
// Font files the program registers with Qt itself because the system does not offer
// them (FontFilesUnix.cpp, FontFilesWin32.cpp).

#include <QStringList>

namespace platform {

// Paths of the theme's Tahoma files where the system lacks the family; may be empty.
QStringList themeFontFiles();

} // namespace platform
