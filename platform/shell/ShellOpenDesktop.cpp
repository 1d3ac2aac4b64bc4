// The desktop's URL handler (xdg-open), started detached with the address as a single
// argument; no command line is built here.

#include "platform/shell/ShellOpen.h"

#include <QDesktopServices>

namespace platform {

void shellOpen(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace platform
