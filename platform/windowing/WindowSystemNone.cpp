#include "platform/windowing/WindowSystemOverride.h"

#include <QWidget>
#include <QWindow>

namespace platform {

void setWindowFunctions(QWidget*, int) {}
void setSkipTaskbar(QWidget*) {}
void setModalState(QWidget*) {}
void setOwner(QWidget* window, QWidget* owner)
{
    if (window->windowHandle())
        window->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
}
void bringToCurrentDesktop(QWidget*) {}
void activateForUser(QWidget* window) { window->activateWindow(); }
QMargins expectedFrameMargins(QWidget*) { return {}; }
QMargins frameExtents(QWidget*) { return {}; }
QRect geometryOnScreen(QWidget* window) { return window->geometry(); }
QRect outerGeometryOnScreen(QWidget* window) { return window->frameGeometry(); }
bool leftButtonDown() { return true; }
void watchWindowSystem() {}

// A Wayland compositor blends every surface; the offscreen platform has no desktop.
bool desktopComposited() { return compositedOverride().value_or(true); }

} // namespace platform
