// The Windows shell's "open" verb on the address: the user's default browser.

#include "platform/shell/ShellOpen.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

void shellOpen(const QUrl& url)
{
    const std::wstring address = url.toString(QUrl::FullyEncoded).toStdWString();
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace platform
