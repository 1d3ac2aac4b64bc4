// Windows: tool windows off the task bar, the button state as the system has it, and
// whether the desktop is composed (the rest: WindowSystemPlain.cpp). Qt itself makes
// windows topmost, layered and owned.

#include "platform/windowing/WindowSystemOverride.h"

#include <QWidget>

#include <windows.h>
#include <dwmapi.h>

namespace platform {

void setSkipTaskbar(QWidget* window)
{
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, (style | WS_EX_TOOLWINDOW) & ~LONG_PTR(WS_EX_APPWINDOW));
}

// Windows' move loop reads the release from the input queue: a press handled late still
// ends its move.
bool leftButtonDown() { return true; }

bool desktopComposited()
{
    if (const std::optional<bool> forced = compositedOverride())
        return *forced;
    BOOL enabled = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

} // namespace platform
