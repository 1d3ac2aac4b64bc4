// Where no window manager is to be talked to beyond what Qt tells the window system
// (Windows, and anything without X11): no frame functions or modal state to state, no
// frame to ask for or measure, no virtual desktop to fetch a window from, and Qt's own
// geometry is where a window is.

#include "platform/windowing/WindowSystem.h"

#include <QWidget>
#include <QWindow>

namespace platform {

void setWindowFunctions(QWidget*, int) {}
void setModalState(QWidget*) {}
void setOwner(QWidget* window, QWidget* owner)
{
    if (window->windowHandle())
        window->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
}
// A window brought to the front comes to the user's virtual desktop by itself.
void bringToCurrentDesktop(QWidget*) {}
void activateForUser(QWidget* window) { window->activateWindow(); }
QMargins expectedFrameMargins(QWidget*) { return {}; }
QMargins frameExtents(QWidget*) { return {}; }
QRect geometryOnScreen(QWidget* window) { return window->geometry(); }
QRect outerGeometryOnScreen(QWidget* window) { return window->frameGeometry(); }
void watchWindowSystem() {}

} // namespace platform
