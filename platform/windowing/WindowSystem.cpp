// What every window system's back end shares.
#include "platform/windowing/WindowSystemOverride.h"

namespace platform {

namespace {
std::optional<bool> g_composited;
}

QEvent::Type framedEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void overrideDesktopComposited(std::optional<bool> composited) { g_composited = composited; }
std::optional<bool> compositedOverride() { return g_composited; }

} // namespace platform
