// The installer's check for a running copy of the program it is about to replace or
// remove. Windows Installer would otherwise remove what it can of a running program and
// leave the rest for the next restart: the user would be left with a program half gone.
// Run before anything changes, the check keeps the installation whole and tells the
// user; with a user interface they may close the program and retry.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
#include <tlhelp32.h>

namespace {

constexpr DWORD pathCapacity = 32768;

bool runningFrom(const wchar_t *program, int length)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    static wchar_t image[pathCapacity];
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        DWORD size = pathCapacity;
        if (QueryFullProcessImageNameW(process, 0, image, &size))
            found = CompareStringOrdinal(image, int(size), program, length, TRUE) == CSTR_EQUAL;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

int say(MSIHANDLE install, INSTALLMESSAGE kind, const wchar_t *text)
{
    MSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0, text);
    const int answer = MsiProcessMessage(install, kind, record);
    MsiCloseHandle(record);
    return answer;
}

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall CheckRunningCopy(MSIHANDLE install)
{
    static const wchar_t programName[] = L"tockly.exe";
    static wchar_t program[pathCapacity];
    DWORD length = pathCapacity - ARRAYSIZE(programName);
    if (MsiGetPropertyW(install, L"INSTALLDIR", program, &length) != ERROR_SUCCESS || length == 0)
        return ERROR_SUCCESS; // nothing installed to look for
    lstrcpyW(program + length, programName);
    length += ARRAYSIZE(programName) - 1;

    while (runningFrom(program, int(length))) {
        const int answer = say(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_RETRYCANCEL | MB_ICONWARNING),
                               L"Tockly is running. Close Tockly, then choose Retry.");
        if (answer == IDRETRY)
            continue;
        // Without a user interface there is no answer: the installation fails as a whole.
        return answer == IDCANCEL ? ERROR_INSTALL_USEREXIT : ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
}
