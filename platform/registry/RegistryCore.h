#pragma once
// The per-user registry accessor in plain C++ (no Qt), so that the same code builds
// against the Win32 registry and against our file hive on other systems.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::registry {

enum class Root : std::uint8_t { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// Value types with the numbers the registry and its export format use.
enum ValueType : std::uint32_t {
    RegNone = 0,
    RegSz = 1,
    RegExpandSz = 2,
    RegBinary = 3,
    RegDword = 4,
    RegDwordBigEndian = 5,
    RegLink = 6,
    RegMultiSz = 7,
    RegQword = 11,
};

using Bytes = std::vector<std::uint8_t>;

struct Value {
    std::uint32_t type = RegNone;
    Bytes data;
    bool operator==(const Value&) const = default;
};

// A failed accessor operation; what() is the message in UTF-8.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One store of keys and values with at most one open key.
class Backend {
public:
    enum class Query { Found, Missing, Failed };

    virtual ~Backend() = default;
    // Opens (or with create, creates and opens) the key; false when that fails. May
    // throw Error when the store itself is unusable in a way the user must hear of.
    virtual bool open(Root root, const std::u16string& path, bool create) = 0;
    // Drops whatever flush() has not written.
    virtual void close() noexcept = 0;
    virtual bool isOpen() const = 0;
    virtual Query get(const std::u16string& name, Value& out) = 0;
    // May keep the value back until flush(); get() sees it at once.
    virtual bool set(const std::u16string& name, const Value& value) = 0;
    // Writes what set() kept back; false when that fails.
    virtual bool flush() { return true; }
};

// The platform's own store: the Win32 registry on Windows, the file hive elsewhere.
std::unique_ptr<Backend> makeBackend();

class Accessor {
public:
    Accessor();
    explicit Accessor(std::unique_ptr<Backend> backend);
    ~Accessor();
    Accessor(const Accessor&) = delete;
    Accessor& operator=(const Accessor&) = delete;

    Root rootKey() const { return m_root; }
    // A new root closes the current key, which belongs to the old one.
    void setRootKey(Root root);

    // The path is below the root; one leading backslash is allowed. Closes the current
    // key first.
    bool OpenKey(const std::u16string& path, bool create);
    // Values written since the key was opened reach the store here at the latest; when
    // they can't, this raises "Failed to set data for" the first of them. The release
    // of the accessor closes the key too, without raising.
    void CloseKey();
    bool hasCurrentKey() const { return m_backend->isOpen(); }

    std::u16string ReadString(const std::u16string& name);
    void WriteString(const std::u16string& name, const std::u16string& text);
    void WriteExpandString(const std::u16string& name, const std::u16string& text);
    void WriteInteger(const std::u16string& name, std::int32_t number);
    void WriteBinaryData(const std::u16string& name, const Bytes& data);

    // Any type, bytes as stored; nullopt when the value does not exist.
    std::optional<Value> readValue(const std::u16string& name);
    void writeValue(const std::u16string& name, const Value& value);

private:
    std::unique_ptr<Backend> m_backend;
    Root m_root = Root::CurrentUser;
    std::optional<std::u16string> m_unflushed; // the first value written since the last flush
};

// Helpers shared by the back ends and the tests.
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const std::string& text);
Bytes textData(const std::u16string& text); // UTF-16LE with its terminating zero
std::u16string foldCase(std::u16string text); // the registry's case-blind form of a name
bool sameName(const std::u16string& a, const std::u16string& b);
const char16_t* rootName(Root root);
inline constexpr std::size_t kMaxKeyNameLength = 255;

} // namespace platform::registry
