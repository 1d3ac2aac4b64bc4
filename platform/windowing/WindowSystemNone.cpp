#include "platform/windowing/WindowSystem.h"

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
QMargins expectedFrameMargins(QWidget*) { return {}; }
QMargins frameExtents(QWidget*) { return {}; }
bool leftButtonDown() { return true; }
void watchWindowSystem() {}

bool blendsWholeWindows() { return false; }

} // namespace platform
