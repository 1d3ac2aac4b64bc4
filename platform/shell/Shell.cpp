/*
 * Passes a page's address to the replacement opener if one is set, otherwise to the desktop
 * through shellOpen.
 */
#include "Shell.h"

#include "platform/shell/ShellOpen.h"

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
    shellOpen(url);
}

void setWebPageOpenerForTest(WebPageOpener opener)
{
    g_opener = std::move(opener);
}

} // namespace platform
