#pragma once
// Font files the program registers with Qt itself because the system does not offer
// them, stand-ins for families the system lacks, and how smoothed text is hinted
// (FontFilesUnix.cpp, FontFilesWin32.cpp).

#include <QFont>
#include <QStringList>

namespace platform {

// Paths of the theme's Tahoma files where the system lacks the family; may be empty.
QStringList themeFontFiles();

// Names the faces that stand in for families the windows ask for (Arial) or Qt asks for
// (the system's dialog font) where the system's own font matching does not; called once
// the theme's files are registered.
void standInForMissingFamilies();

// The hinting asked for text drawn with grey levels: the system's own, or where the system
// leaves it to the font engine, the one that keeps the font's own advance widths.
QFont::HintingPreference smoothTextHinting();

} // namespace platform
