// Runs the accessor's cases on the Win32 registry (under Wine on the build machine).

#include "windows/AccessorCases.h"

#include <windows.h>

#include <sddl.h>

#include <cstdio>

using namespace accessor_cases;

namespace {

// Copies code unit by code unit. On Windows wchar_t is 16 bits wide, so UTF-16 text, surrogate
// pairs included, passes through unchanged.
std::wstring wide(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Gives everyone full access to the key again, so that it can be deleted.
void unblock(const std::u16string& path)
{
    HKEY key = nullptr;
    // Asks for WRITE_DAC alone, because a key's owner keeps that right even when its access list
    // grants no more than reading; a request for full access would be refused on a blocked key. A
    // key that does not exist needs no unblocking.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(path).c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS)
        return;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;KA;;;WD)", SDDL_REVISION_1, &sd, nullptr)) {
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
        LocalFree(sd);
    }
    RegCloseKey(key);
}

// Supplies the cases with the real registry under HKEY_CURRENT_USER. blockWrites() leaves a key
// that cannot simply be deleted, so reset() has to undo that before it clears the tree.
class Win32Fixture : public Fixture {
public:
    void reset() override
    {
        // Has to come before the deletion, which the read-only access list would otherwise refuse.
        // A tree that is already absent counts as cleared.
        unblock(kBlocked);
        const LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, wide(kKey).c_str());
        check(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND, "the cases' key could not be cleared");
    }
    std::unique_ptr<Backend> backend() override { return makeBackend(); }
    void blockWrites() override
    {
        // A key that everyone may only read.
        HKEY key = nullptr;
        check(RegCreateKeyExW(HKEY_CURRENT_USER, wide(kBlocked).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr)
                  == ERROR_SUCCESS,
              "the blocked key could not be made");
        PSECURITY_DESCRIPTOR sd = nullptr;
        // The P protects the list from inheritance: without it, entries from the parent key could
        // be merged in and grant writing again.
        check(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;KR;;;WD)", SDDL_REVISION_1, &sd,
                                                                   nullptr),
              "no security descriptor");
        // The result is kept and tested after the descriptor and the key are released, so a
        // failing check leaves neither behind.
        const LONG result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
        LocalFree(sd);
        RegCloseKey(key);
        check(result == ERROR_SUCCESS, "the key's access could not be limited");
    }
};

} // namespace

int main()
{
    Win32Fixture fixture;
    int failed = 0, passed = 0;
    for (const auto& c : cases()) {
        // Stays empty while the case goes well; an empty text at the end is what counts as a pass.
        std::string outcome;
        try {
            fixture.reset();
            c.run(fixture);
        } catch (const Failure& failure) {
            outcome = failure.what;
        } catch (const Error& error) {
            outcome = std::string("unexpected error: ") + error.what();
        }
        // Clears up even after a failed case, in a try of its own so that a failure here does not
        // end the run. Its message joins the earlier one, as in "first; second", and on its own it
        // still fails the case.
        try {
            fixture.reset();
        } catch (const Failure& failure) {
            outcome += (outcome.empty() ? "" : "; ") + failure.what;
        }
        if (outcome.empty()) {
            ++passed;
            std::printf("PASS   : %s\n", c.name.c_str());
        } else {
            ++failed;
            std::printf("FAIL!  : %s: %s\n", c.name.c_str(), outcome.c_str());
        }
    }
    std::printf("Totals: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
