#pragma once
// For the back ends: what a test has set in place of the window system's answer.

#include "platform/windowing/WindowSystem.h"

namespace platform {

std::optional<bool> compositedOverride();

} // namespace platform
