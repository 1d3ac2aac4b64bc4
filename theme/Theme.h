#pragma once
// The built-in visual theme.

#include <QString>

namespace theme {

struct StyleData;

// Makes the fonts the theme names available to the program (Tahoma from the system's
// Wine font folder when present; otherwise the desktop's sans font stands in), and names
// stand-ins for the families the system lacks.
void registerFonts();

// Switches to the theme with this declared name (letter case ignored); reports a
// missing theme in an error box and returns false, leaving the platform's own look.
// Forms created afterwards get the theme's window frame.
bool trySetStyle(const QString& name);

// The theme in force, if any.
const StyleData* currentStyle();

} // namespace theme
