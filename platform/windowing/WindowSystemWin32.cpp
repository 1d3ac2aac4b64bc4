// Windows: owned windows, tool windows off the task bar, and the button state as the
// system has it, and whether the desktop is composed. Qt itself makes a window topmost
// and layered.

#include "platform/windowing/WindowSystemOverride.h"

#include <QWidget>
#include <QWindow>

#include <windows.h>
#include <dwmapi.h>

namespace platform {

void setWindowFunctions(QWidget*, int) {}
void setModalState(QWidget*) {}

void setSkipTaskbar(QWidget* window)
{
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, (style | WS_EX_TOOLWINDOW) & ~LONG_PTR(WS_EX_APPWINDOW));
}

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

// Windows' move loop reads the release from the input queue: a press handled late still
// ends its move.
bool leftButtonDown() { return true; }

void watchWindowSystem() {}

bool desktopComposited()
{
    if (const std::optional<bool> forced = compositedOverride())
        return *forced;
    BOOL enabled = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

} // namespace platform
