#include "Shell.h"

#include <QDesktopServices>

namespace platform {

namespace {
WebPageOpener g_opener;
} // namespace

void openWebPage(const QUrl& url)
{
    if (g_opener) {
        g_opener(url);
        return;
    }
    // The desktop's own URL handler (xdg-open, the shell's "open" on Windows), started
    // detached with the address as a single argument; no command line is built here.
    QDesktopServices::openUrl(url);
}

void setWebPageOpenerForTest(WebPageOpener opener)
{
    g_opener = std::move(opener);
}

} // namespace platform
