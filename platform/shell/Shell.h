#pragma once
// Hands a web page to the user's default browser.

#include <QUrl>
#include <functional>

namespace platform {

// Asks the desktop to open the page in the default browser and returns at once; the
// browser starts on its own. Whether that worked is not reported: a missing browser
// leaves the program as it was.
void openWebPage(const QUrl& url);

// Replaces the desktop's opener, so a test sees exactly what would be handed over; an
// empty function restores the real one.
using WebPageOpener = std::function<void(const QUrl&)>;
void setWebPageOpenerForTest(WebPageOpener opener);

} // namespace platform
