// The accessor's store on Windows: the registry itself, through the Win32 functions.

#include "platform/registry/RegistryCore.h"

#include <windows.h>

namespace platform::registry {

namespace {

HKEY handleOf(Root root)
{
    switch (root) {
    case Root::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case Root::CurrentUser:
        return HKEY_CURRENT_USER;
    case Root::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case Root::Users:
        return HKEY_USERS;
    case Root::CurrentConfig:
        return HKEY_CURRENT_CONFIG;
    }
    // Reached only by a value outside the enumeration; it gives the function a result on that
    // path.
    return HKEY_CURRENT_USER;
}

// Reinterprets the text without copying, so the pointer lasts only as long as the string is alive
// and unchanged. The assertion holds on Windows, where wchar_t is 16 bits.
const wchar_t* wide(const std::u16string& text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Holds the one key that get and set work on, and owns its handle until close or destruction.
class Win32Backend final : public Backend {
public:
    ~Win32Backend() override { close(); }

    bool open(Root root, const std::u16string& path, bool create) override
    {
        // Kept local until the call succeeds, so a failed open leaves m_key as it was.
        HKEY key = nullptr;
        // Full access for every key, as the program's saves need it.
        const LONG result = create ? RegCreateKeyExW(handleOf(root), wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                     KEY_ALL_ACCESS, nullptr, &key, nullptr)
                                   : RegOpenKeyExW(handleOf(root), wide(path), 0, KEY_ALL_ACCESS, &key);
        if (result != ERROR_SUCCESS)
            return false;
        m_key = key;
        return true;
    }

    void close() noexcept override
    {
        // Lazy writing: no RegFlushKey, the system writes the hive when it likes.
        if (m_key)
            RegCloseKey(m_key);
        // Cleared so that a second close, such as the destructor's after an explicit one, does
        // nothing.
        m_key = nullptr;
    }

    bool isOpen() const override { return m_key != nullptr; }

    Query get(const std::u16string& name, Value& out) override
    {
        // Asks for the size, then reads into a buffer of that size. Another program can write in
        // between: if 10 bytes became 14, the read reports ERROR_MORE_DATA and the round starts
        // again with a new size. Four rounds bound the wait, after which the result is Failed, not
        // Missing, since the value does exist.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD type = 0, size = 0;
            LONG result = RegQueryValueExW(m_key, wide(name), nullptr, &type, nullptr, &size);
            if (result == ERROR_FILE_NOT_FOUND)
                return Query::Missing;
            if (result != ERROR_SUCCESS)
                return Query::Failed;
            out.type = type;
            out.data.assign(size, 0);
            if (size == 0)
                return Query::Found;
            result = RegQueryValueExW(m_key, wide(name), nullptr, &type, out.data.data(), &size);
            if (result == ERROR_MORE_DATA)
                continue; // grown since the size was asked for
            if (result == ERROR_FILE_NOT_FOUND)
                return Query::Missing;
            if (result != ERROR_SUCCESS)
                return Query::Failed;
            // Type and size are taken from the second call, as the value may have been replaced by
            // a shorter one or one of another type.
            out.type = type;
            out.data.resize(size);
            return Query::Found;
        }
        return Query::Failed;
    }

    bool set(const std::u16string& name, const Value& value) override
    {
        return RegSetValueExW(m_key, wide(name), 0, value.type, value.data.empty() ? nullptr : value.data.data(),
                              DWORD(value.data.size()))
            == ERROR_SUCCESS;
    }

private:
    HKEY m_key = nullptr;
};

} // namespace

std::unique_ptr<Backend> makeBackend()
{
    return std::make_unique<Win32Backend>();
}

} // namespace platform::registry
