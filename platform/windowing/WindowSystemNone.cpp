#include "platform/windowing/WindowSystem.h"

namespace platform {

void setWindowFunctions(QWidget*, int) {}
void setSkipTaskbar(QWidget*) {}
QMargins expectedFrameMargins(QWidget*) { return {}; }
void watchWindowSystem() {}

} // namespace platform
