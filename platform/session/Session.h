#pragma once
// The end of the user's session (log-off, shut-down) and the system's requests to end
// the program, delivered to the program as one call.

#include <functional>

class QObject;

namespace platform {

// Calls `end` on the GUI thread when the system ends the program's session or asks it to
// end (SIGTERM, SIGINT and SIGHUP on Unix; the end of the Windows session). `parent`
// owns whatever watches for it.
void watchSessionEnd(QObject* parent, std::function<void()> end);

} // namespace platform
