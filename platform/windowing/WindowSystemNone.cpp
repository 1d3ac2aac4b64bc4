// Without X11 or Windows (Wayland, the offscreen platform): what the rest of the window
// system's services answer there.

#include "platform/windowing/WindowSystemOverride.h"

#include <QWidget>

namespace platform {

void setSkipTaskbar(QWidget*) {}
bool leftButtonDown() { return true; }

// A Wayland compositor blends every surface; the offscreen platform has no desktop.
bool desktopComposited() { return compositedOverride().value_or(true); }

} // namespace platform
