#pragma once
// The desktop's own opener of web addresses (ShellOpenDesktop.cpp, ShellOpenWin32.cpp).

#include <QUrl>

namespace platform {

void shellOpen(const QUrl& url);

} // namespace platform
