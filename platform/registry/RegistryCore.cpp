/*
 * Turns typed reads and writes into raw values on a Backend, and holds the text conversions and
 * name comparison that go with them. Accessor's typed methods end in readValue or writeValue,
 * which need a key opened by OpenKey. Writes may stay pending in the backend, so CloseKey flushes
 * them and reports a failure under the name kept in m_unflushed. Failed reads and writes leave as
 * Error, with the name put into the message by fail; a refused path is a plain false.
 */
#include "RegistryCore.h"

#include <utility>

namespace platform::registry {

namespace {

std::string quoted(const char* format, const std::u16string& name)
{
    // format holds one %s
    std::string text = format;
    // The format must hold %s: without it find gives npos and replace throws std::out_of_range.
    const auto at = text.find("%s");
    return text.replace(at, 2, toUtf8(name));
}

[[noreturn]] void fail(const char* format, const std::u16string& name)
{
    throw Error(quoted(format, name));
}

constexpr const char* kSetFailed = "Failed to set data for '%s'";
constexpr const char* kWrongType = "Invalid data type for '%s'";
constexpr const char* kGetFailed = "Failed to get data for '%s'";

// Splits off a leading backslash and checks every component; nullopt for a path the
// registry would refuse (an empty or overlong component).
std::optional<std::u16string> normalisedPath(std::u16string path)
{
    if (!path.empty() && path.front() == u'\\')
        path.erase(0, 1);
    // An empty path, or a lone backslash, means the root itself.
    if (path.empty())
        return path;
    std::size_t start = 0;
    while (true) {
        const auto end = path.find(u'\\', start);
        const auto length = (end == std::u16string::npos ? path.size() : end) - start;
        // Two backslashes in a row or one at the end give a component of length 0. The limit
        // counts UTF-16 units.
        if (length == 0 || length > kMaxKeyNameLength)
            return std::nullopt;
        if (end == std::u16string::npos)
            return path;
        start = end + 1;
    }
}

} // namespace

Accessor::Accessor() : Accessor(makeBackend()) {}

Accessor::Accessor(std::unique_ptr<Backend> backend) : m_backend(std::move(backend)) {}

Accessor::~Accessor()
{
    // An exception that left the destructor would end the program, so the Error stops here.
    try {
        CloseKey();
    } catch (const Error&) {
        // Released on the way out of an error or without a CloseKey of its own: nobody
        // is left to hear of a failed write.
    }
}

void Accessor::setRootKey(Root root)
{
    // Closed before the root changes: if the close raises, m_root still names the old root.
    if (root != m_root)
        CloseKey();
    m_root = root;
}

bool Accessor::OpenKey(const std::u16string& path, bool create)
{
    // Runs before the path is checked, so even a refused path leaves the previous key closed, and
    // a failed write of that key is raised here.
    CloseKey();
    const auto normalised = normalisedPath(path);
    if (!normalised)
        return false;
    return m_backend->open(m_root, *normalised, create);
}

void Accessor::CloseKey()
{
    if (!m_backend->isOpen())
        return;
    // Flushed before close, which drops what is still pending. The failure is raised last, when
    // the key is closed and m_unflushed empty, so a second CloseKey does nothing.
    const bool flushed = m_backend->flush();
    m_backend->close();
    const auto unflushed = std::exchange(m_unflushed, std::nullopt);
    if (!flushed && unflushed)
        fail(kSetFailed, *unflushed);
}

std::optional<Value> Accessor::readValue(const std::u16string& name)
{
    Value value;
    // Without an open key the backend isn't asked, and the read counts as failed rather than
    // missing.
    switch (m_backend->isOpen() ? m_backend->get(name, value) : Backend::Query::Failed) {
    case Backend::Query::Found:
        return value;
    case Backend::Query::Missing:
        return std::nullopt;
    case Backend::Query::Failed:
        break;
    }
    fail(kGetFailed, name);
}

void Accessor::writeValue(const std::u16string& name, const Value& value)
{
    if (!m_backend->isOpen() || !m_backend->set(name, value))
        fail(kSetFailed, name);
    if (!m_unflushed)
        m_unflushed = name;
}

std::u16string Accessor::ReadString(const std::u16string& name)
{
    const auto value = readValue(name);
    // Tested before the type, so a value of another type without data reads as empty text, not as
    // an error.
    if (!value || value->data.empty())
        return {};
    if (value->type != RegSz && value->type != RegExpandSz)
        fail(kWrongType, name);
    std::u16string text;
    // i + 1 leaves out an odd last byte; text without a terminating zero ends with the data.
    for (std::size_t i = 0; i + 1 < value->data.size(); i += 2) {
        const char16_t unit = char16_t(value->data[i] | (value->data[i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

void Accessor::WriteString(const std::u16string& name, const std::u16string& text)
{
    writeValue(name, {RegSz, textData(text)});
}

void Accessor::WriteExpandString(const std::u16string& name, const std::u16string& text)
{
    writeValue(name, {RegExpandSz, textData(text)});
}

void Accessor::WriteInteger(const std::u16string& name, std::int32_t number)
{
    // Unsigned, so the shifts just move bits; 258 is stored as 02 01 00 00 and -1 as four FF
    // bytes.
    const auto n = std::uint32_t(number);
    writeValue(name, {RegDword, {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)}});
}

void Accessor::WriteBinaryData(const std::u16string& name, const Bytes& data)
{
    writeValue(name, {RegBinary, data});
}

std::string toUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            // The extra step of i passes the low half, already used.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string fromUtf8(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = std::uint8_t(text[i]);
        std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 9;
        std::uint32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        // The last byte wanted is at i + extra, so a sequence cut off by the end of the text isn't
        // read past it. An extra of 9 marks a byte that can't start a character.
        bool ok = extra != 9 && i + extra < text.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto next = std::uint8_t(text[i + k]);
            ok = (next >> 6) == 2;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // The test of ok comes first, as it keeps an extra of 9 from indexing the four entries.
        // The next one refuses overlong forms, such as C0 80 for zero.
        if (!ok || c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out.push_back(u'\uFFFD');
            // Just one byte is skipped, so reading resumes right after the bad lead: C3 28 gives
            // U+FFFD, then an opening bracket.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
        i += 1 + extra;
    }
    return out;
}

Bytes textData(const std::u16string& text)
{
    Bytes data;
    data.reserve(text.size() * 2 + 2);
    for (char16_t unit : text) {
        data.push_back(std::uint8_t(unit));
        data.push_back(std::uint8_t(unit >> 8));
    }
    // Added to empty text too, which is thus stored as two zero bytes rather than as no data.
    data.push_back(0);
    data.push_back(0);
    return data;
}

std::u16string foldCase(std::u16string text)
{
    // Upper case as the registry compares names, for the scripts names are written in.
    for (char16_t& c : text) {
        // E9 becomes C9 and 451 becomes 401. F7 is the division sign, no letter, and final sigma,
        // 3C2, has no capital 0x20 below it.
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
            || (c >= 0x430 && c <= 0x44F))
            c = char16_t(c - 0x20);
        else if (c >= 0x450 && c <= 0x45F)
            c = char16_t(c - 0x50);
    }
    return text;
}

bool sameName(const std::u16string& a, const std::u16string& b)
{
    // Folding maps one unit to one unit, so unequal sizes settle it without folding.
    return a.size() == b.size() && foldCase(a) == foldCase(b);
}

const char16_t* rootName(Root root)
{
    switch (root) {
    case Root::ClassesRoot:
        return u"HKEY_CLASSES_ROOT";
    case Root::CurrentUser:
        return u"HKEY_CURRENT_USER";
    case Root::LocalMachine:
        return u"HKEY_LOCAL_MACHINE";
    case Root::Users:
        return u"HKEY_USERS";
    case Root::CurrentConfig:
        return u"HKEY_CURRENT_CONFIG";
    }
    // Reached only by a number outside the enum, as each Root returns above.
    return u"HKEY_CURRENT_USER";
}

} // namespace platform::registry
