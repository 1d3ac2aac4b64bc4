// What a Windows user's system reads of tockly.exe without running it: its resources (the
// assets, the icon groups, the manifest) and its version information, loaded as a data
// file the way Explorer does. Plain Win32; prints one line a check and the totals.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Running totals that check() updates; wmain prints them at the end, and a failure count above
// zero makes the exit code 1.
int g_passed = 0, g_failed = 0;

void check(bool ok, const char* what)
{
    std::printf("%s : %s\n", ok ? "PASS  " : "FAIL! ", what);
    ok ? ++g_passed : ++g_failed;
}

// Finds, loads and locks the resource in turn, where a failed step passes null on and the result
// is an empty string. The length comes from SizeofResource, as resource bytes carry no terminator,
// and the bytes are copied, so the string does not depend on the module staying loaded.
std::string resourceText(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    HRSRC found = FindResourceW(module, name, type);
    HGLOBAL data = found ? LoadResource(module, found) : nullptr;
    const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
}

// Looks in the one string table 040904E4, that is language 0x0409 (US English) and code page
// 0x04E4 = 1252. Strings stored under another pair give an empty result, just as a missing name
// does.
std::wstring versionString(const std::vector<char>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    // For a string value the length counts characters including the closing null, so one is taken
    // off; the zero length was turned away above, which keeps this from wrapping round.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::printf("usage: program_file PATH-TO-tockly.exe\n");
        return 2;
    }
    const wchar_t* path = argv[1];
    // Loaded this way, the file is mapped for its resources alone: no entry point runs and no
    // imports are resolved.
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(module != nullptr, "the program file loads as a data file");
    if (!module)
        return 1;

    check(resourceText(module, L"WAV_TRIPLE_BEEP", L"WAVE").size() == 39702, "WAVE WAV_TRIPLE_BEEP, 39702 bytes");
    check(resourceText(module, L"WAV_TRIPLE_BEEP", L"WAVE").compare(0, 4, "RIFF") == 0, "the chime is a RIFF image");
    check(resourceText(module, L"PNG_TOP_BG", L"PNG").compare(1, 3, "PNG") == 0, "PNG PNG_TOP_BG is a PNG picture");
    for (const wchar_t* icon : {L"MAINICON", L"TRAYICON"}) {
        const std::string group = resourceText(module, icon, RT_GROUP_ICON);
        // A group is a 6-byte header followed by 14 bytes per image, so 20 bytes is the least that
        // holds one. Byte 4 is the low byte of the image count; the size test comes first so that
        // the index is valid.
        check(group.size() >= 6 + 14 && group[4] > 0, "icon groups MAINICON and TRAYICON with their images");
    }
    const std::string manifest = resourceText(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    check(manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos
              && manifest.find("version=\"6.0.0.0\"") != std::string::npos,
          "the manifest asks for Common Controls 6.0");
    check(manifest.find("level=\"asInvoker\" uiAccess=\"false\"") != std::string::npos,
          "the manifest runs the program as its invoker, without UI access");

    DWORD ignored = 0;
    // A file without version information reports size 0, which leaves the vector empty and skips
    // the read below.
    std::vector<char> info(GetFileVersionInfoSizeW(path, &ignored));
    const bool hasInfo = !info.empty() && GetFileVersionInfoW(path, 0, DWORD(info.size()), info.data());
    check(hasInfo, "version information");
    if (hasInfo) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root block "\\" is the fixed, language-independent part. The pointer received points
        // into info, so info has to outlive its use.
        VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
        // The high word holds the major number: MAKELONG(0, 3) is 0x00030000, read as 3.0, and the
        // zero low half supplies the last two parts.
        check(fixed && fixed->dwFileVersionMS == MAKELONG(0, 3) && fixed->dwFileVersionLS == 0
                  && fixed->dwProductVersionMS == MAKELONG(0, 3) && fixed->dwProductVersionLS == 0,
              "file and product version 3.0.0.0");
        // Flag bits count only where the mask marks them as valid, hence the masking before the
        // comparison with zero.
        check(fixed && (fixed->dwFileFlags & fixed->dwFileFlagsMask) == 0 && fixed->dwFileType == VFT_APP,
              "an application without flags");
        check(versionString(info, L"FileDescription")
                  == L"Software for a reminder about human affairs and rescue of teapots",
              "FileDescription");
        check(versionString(info, L"FileVersion") == L"3.0.0.0", "FileVersion 3.0.0.0");
        check(versionString(info, L"ProductName") == L"Tockly", "ProductName Tockly");
        check(versionString(info, L"ProductVersion") == L"3", "ProductVersion 3");
    }
    FreeLibrary(module);
    std::printf("Totals: %d passed, %d failed\n", g_passed, g_failed);
    return g_failed ? 1 : 0;
}
