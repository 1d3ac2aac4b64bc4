/*
 * Turns the bytes of a registry export into keys and values held in memory, and turns them back
 * into bytes. Parsing decodes the whole input to UTF-16, splits it into lines and feeds each
 * section and value through the same addKey and set that other callers use, so the indexes are
 * built in one place. Keys and entries sit in vectors in file order, which serialise walks, while
 * the case-folded maps beside them hold positions in those vectors. Those positions stay right
 * because entries are appended or changed in place; nothing is removed except when parse clears
 * the whole hive.
 */
#include "RegistryHive.h"

#include <algorithm>

namespace platform::registry {

namespace {

const std::u16string kHeader = u"Windows Registry Editor Version 5.00";
constexpr std::size_t kWrapColumn = 79; // regedit keeps lines within 80 characters

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Cuts spaces and tabs from both ends; a text of nothing else comes back empty, which parse relies
// on to skip blank lines.
std::u16string trimmed(const std::u16string& s)
{
    std::size_t begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// 1 to max hex digits and nothing else.
bool parseHexNumber(const std::u16string& s, std::size_t maxDigits, std::uint32_t& out)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    out = 0;
    for (char16_t c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        // Each digit moves the earlier ones up four bits, so "1f" gives 1 and then 16 + 15 = 31.
        // Callers pass at most 8 as maxDigits, which keeps the result within 32 bits.
        out = (out << 4) | std::uint32_t(d);
    }
    return true;
}

// An empty list is valid and means data of no bytes, which is how serialise writes an empty value.
// Past that, each comma needs a byte on both sides: "01,a" gives 01 0a, while "01," fails on its
// empty last token.
bool parseByteList(const std::u16string& s, Bytes& out)
{
    out.clear();
    if (trimmed(s).empty())
        return true;
    std::size_t start = 0;
    while (true) {
        const auto comma = s.find(u',', start);
        const auto token = trimmed(s.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
        std::uint32_t byte = 0;
        if (!parseHexNumber(token, 2, byte))
            return false;
        out.push_back(std::uint8_t(byte));
        if (comma == std::u16string::npos)
            return true;
        start = comma + 1;
    }
}

// A quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool parseQuoted(const std::u16string& s, std::size_t& pos, std::u16string& out)
{
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        const char16_t c = s[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        // A backslash may only stand before another backslash or a quote, the two characters that
        // quote() escapes; other escapes make the text invalid rather than being passed through.
        if (c == u'\\') {
            if (pos + 1 >= s.size() || (s[pos + 1] != u'\\' && s[pos + 1] != u'"'))
                return false;
            out.push_back(s[++pos]);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

// The inverse of parseQuoted: C:\a becomes "C:\\a". Line breaks aren't escaped, so callers must
// have checked the text with fitsOnALine.
std::u16string quote(const std::u16string& text)
{
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"')
            out.push_back(u'\\');
        out.push_back(c);
    }
    out.push_back(u'"');
    return out;
}

// Text the file can hold on one line: no line breaks and no zero characters.
bool fitsOnALine(const std::u16string& text)
{
    return std::none_of(text.begin(), text.end(), [](char16_t c) { return c == 0 || c == u'\r' || c == u'\n'; });
}

// The text of REG_SZ data that the quoted form gives back byte for byte.
bool plainText(const Value& value, std::u16string& text)
{
    // The data must be whole 16-bit units ending in a zero unit. Other REG_SZ data, such as an
    // unterminated string, is left to the hex form, which keeps its exact bytes.
    const auto& d = value.data;
    if (value.type != RegSz || d.size() < 2 || d.size() % 2 || d[d.size() - 1] || d[d.size() - 2])
        return false;
    text.clear();
    // Stops before the last unit, the terminator: for 41 00 00 00 the loop takes 'A' at 0 and ends
    // at 2. An earlier zero does get into the text and makes fitsOnALine refuse it.
    for (std::size_t i = 0; i + 2 < d.size(); i += 2)
        text.push_back(char16_t(d[i] | (d[i + 1] << 8)));
    return fitsOnALine(text);
}

std::u16string hexText(std::uint32_t n, int minDigits)
{
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string out;
    // Runs at least once so that 0 gives "0" and not an empty text. Digits are put in front,
    // lowest first, then padded: 0x1f with minDigits 8 gives 0000001f.
    do {
        out.insert(out.begin(), digits[n & 15]);
        n >>= 4;
    } while (n);
    while (int(out.size()) < minDigits)
        out.insert(out.begin(), u'0');
    return out;
}

bool knownRoot(const std::u16string& name)
{
    for (Root r : {Root::ClassesRoot, Root::CurrentUser, Root::LocalMachine, Root::Users, Root::CurrentConfig})
        if (sameName(name, rootName(r)))
            return true;
    return false;
}

// A key path as a section names it: a known root, then non-empty names.
bool validKeyPath(const std::u16string& path)
{
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const auto end = path.find(u'\\', start);
        const auto part = path.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        // A leading, doubled or trailing backslash produces an empty part and is refused here. The
        // root check applies to the first part alone, so a bare root is a valid path too.
        if (part.empty() || part.size() > kMaxKeyNameLength || !fitsOnALine(part) || (first && !knownRoot(part)))
            return false;
        if (end == std::u16string::npos)
            return true;
        first = false;
        start = end + 1;
    }
}

bool decode(const std::string& bytes, std::u16string& text, ParseError& error)
{
    text.clear();
    auto byte = [&](std::size_t i) { return std::uint8_t(bytes[i]); };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        // Past the mark the text is read in pairs of bytes, so an odd length would make the loop
        // below read beyond the end.
        if (bytes.size() % 2) {
            error = {int(std::count(bytes.begin(), bytes.end(), '\n')) + 1, "the file ends in the middle of a character"};
            return false;
        }
        for (std::size_t i = 2; i < bytes.size(); i += 2)
            text.push_back(char16_t(byte(i) | (byte(i + 1) << 8)));
        return true;
    }
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        error = {1, "big-endian UTF-16 is not supported"};
        return false;
    }
    const std::size_t start = bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF ? 3 : 0;
    const auto body = bytes.substr(start);
    text = fromUtf8(body);
    // fromUtf8 replaces what is not UTF-8, so a valid file converts back unchanged.
    const auto again = toUtf8(text);
    if (again != body) {
        // The first byte that differs marks where the bad text begins; the line feeds before it,
        // plus one, give the line to report.
        const auto at = std::mismatch(body.begin(), body.end(), again.begin(), again.end()).first;
        error = {int(std::count(body.begin(), at, '\n')) + 1, "the text is neither UTF-16 nor UTF-8"};
        text.clear();
        return false;
    }
    return true;
}

} // namespace

bool Hive::parse(const std::string& bytes, ParseError& error)
{
    m_preamble.clear();
    m_keys.clear();
    m_index.clear();
    std::u16string text;
    if (!decode(bytes, text, error))
        return false;

    std::vector<std::u16string> lines;
    // The <= gives a final empty line when the text ends in a line feed ("a\n" yields "a" and ""),
    // and one empty line for an empty text. Blank lines are skipped later, so an empty file parses
    // as a hive without keys.
    for (std::size_t start = 0; start <= text.size();) {
        auto end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        auto line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }

    // Drops what was read so far, so a failed parse leaves an empty hive and not half of one. The
    // index counts from 0, the reported line from 1.
    auto failAt = [&](std::size_t index, const char* reason) {
        error = {int(index) + 1, reason};
        m_preamble.clear();
        m_keys.clear();
        m_index.clear();
        return false;
    };

    bool headerSeen = false;
    HiveKey* current = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Continued hex data moves i forward, so errors about the value are reported at the line
        // where it began.
        const std::size_t lineIndex = i;
        auto t = trimmed(lines[i]);
        if (t.empty())
            continue;
        if (t.find(u'\0') != std::u16string::npos)
            return failAt(i, "a zero character in the text");
        if (!headerSeen) {
            if (t != kHeader)
                return failAt(i, "the first line is not \"Windows Registry Editor Version 5.00\"");
            headerSeen = true;
            continue;
        }
        if (t[0] == u';') {
            // A comment belongs to the key above it, even when it was written just before the next
            // key's line; those ahead of the first key go to the preamble.
            if (current)
                current->entries.push_back(HiveComment{t});
            else
                m_preamble.push_back(HiveComment{t});
            continue;
        }
        if (t[0] == u'[') {
            if (t.back() != u']' || t.size() < 3)
                return failAt(i, "a key line without its closing bracket");
            const auto path = t.substr(1, t.size() - 2);
            if (path[0] == u'-')
                return failAt(i, "a key deletion, which a stored hive can't hold");
            if (!validKeyPath(path))
                return failAt(i, "a key path that is not under a registry root");
            addKey(path);
            // Looked up after addKey, because adding to m_keys can move its elements and leave the
            // old pointer dangling. A section that appears twice is found again here, so its
            // values join the first one and a repeated name takes the later data.
            current = section(path);
            continue;
        }
        if (t[0] != u'"' && t[0] != u'@')
            return failAt(i, "a line that is neither a key, a value nor a comment");
        if (!current)
            return failAt(i, "a value outside of any key");

        std::u16string name;
        std::size_t pos = 0;
        // Both @ and an empty quoted name leave name empty, the key's default value, which
        // serialise writes as @.
        if (t[0] == u'@') {
            pos = 1;
        } else if (!parseQuoted(t, pos, name)) {
            return failAt(i, "a value name without its closing quote");
        }
        while (pos < t.size() && isBlank(t[pos]))
            ++pos;
        if (pos >= t.size() || t[pos] != u'=')
            return failAt(i, "a value without '='");
        auto data = trimmed(t.substr(pos + 1));

        // A line continues on a trailing backslash for hex data alone; in a quoted text a
        // backslash is part of an escape.
        const bool hex = data.rfind(u"hex", 0) == 0;
        while (hex && !data.empty() && data.back() == u'\\') {
            data.pop_back();
            if (++i >= lines.size())
                return failAt(lineIndex, "a continued line with nothing after it");
            data += trimmed(lines[i]);
        }

        Value value;
        if (data == u"-")
            return failAt(lineIndex, "a value deletion, which a stored hive can't hold");
        if (data.empty())
            return failAt(lineIndex, "a value without data");
        if (data[0] == u'"') {
            std::size_t p = 0;
            std::u16string s;
            // Text after the closing quote is refused as well, since p then stops short of the
            // end.
            if (!parseQuoted(data, p, s) || p != data.size())
                return failAt(lineIndex, "a text value that is not properly quoted");
            value = {RegSz, textData(s)};
        } else if (data.rfind(u"dword:", 0) == 0) {
            std::uint32_t n = 0;
            if (!parseHexNumber(trimmed(data.substr(6)), 8, n))
                return failAt(lineIndex, "a dword value that is not 1 to 8 hex digits");
            // Stored lowest byte first, as serialise reads it back: dword:00000102 becomes 02 01
            // 00 00.
            value = {RegDword, {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)}};
        } else if (data.rfind(u"hex:", 0) == 0) {
            value.type = RegBinary;
            if (!parseByteList(data.substr(4), value.data))
                return failAt(lineIndex, "a hex value that is not a list of bytes");
        } else if (data.rfind(u"hex(", 0) == 0) {
            // In hex(2):41,00 the close is at 5, so the type is the one digit at 4 and the bytes
            // start at 7. The type is hex and isn't checked against known ones, so unfamiliar
            // types survive a load and save.
            const auto close = data.find(u"):");
            std::uint32_t type = 0;
            if (close == std::u16string::npos || !parseHexNumber(data.substr(4, close - 4), 8, type))
                return failAt(lineIndex, "a hex value with an unreadable type");
            value.type = type;
            if (!parseByteList(data.substr(close + 2), value.data))
                return failAt(lineIndex, "a hex value that is not a list of bytes");
        } else {
            return failAt(lineIndex, "a value of unknown form");
        }
        set(current->path, name, value);
    }
    return true;
}

std::string Hive::serialise() const
{
    std::u16string out = kHeader + u"\r\n\r\n";
    for (const auto& comment : m_preamble)
        out += comment.text + u"\r\n";
    if (!m_preamble.empty())
        out += u"\r\n";
    for (const auto& key : m_keys) {
        out += u"[" + key.path + u"]\r\n";
        for (const auto& entry : key.entries) {
            if (const auto* comment = std::get_if<HiveComment>(&entry)) {
                out += comment->text + u"\r\n";
                continue;
            }
            const auto& v = std::get<HiveValue>(entry);
            std::u16string line = v.name.empty() ? u"@=" : quote(v.name) + u"=";
            std::u16string text;
            // Picks the most readable form that loses nothing: quoted text, then dword for exactly
            // four bytes, then hex. A RegDword of another length falls through to hex(4):, which
            // keeps its bytes.
            if (plainText(v.value, text)) {
                line += quote(text);
            } else if (v.value.type == RegDword && v.value.data.size() == 4) {
                const auto& d = v.value.data;
                // The top byte is widened to unsigned first, as shifting a value of 0x80 or more
                // by 24 would not fit an int.
                line += u"dword:" + hexText(d[0] | (d[1] << 8) | (d[2] << 16) | (std::uint32_t(d[3]) << 24), 8);
            } else {
                line += v.value.type == RegBinary ? u"hex:" : u"hex(" + hexText(v.value.type, 1) + u"):";
                std::size_t column = line.size();
                for (std::size_t k = 0; k < v.value.data.size(); ++k) {
                    // Leaves room for two digits, a comma and the continuation backslash: a byte
                    // may start at column 76, ends at 79, and the backslash makes 80. A long name
                    // can force a break before the first byte, which parse accepts.
                    if (column + 3 > kWrapColumn) {
                        line += u"\\\r\n  ";
                        column = 2;
                    }
                    auto piece = hexText(v.value.data[k], 2);
                    if (k + 1 < v.value.data.size())
                        piece += u",";
                    line += piece;
                    column += piece.size();
                }
            }
            out += line + u"\r\n";
        }
        out += u"\r\n";
    }
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + out.size() * 2);
    // Writes the low byte first by hand, so the output matches the mark above whatever the
    // machine's byte order.
    for (char16_t c : out) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

// The pointer is into m_keys and holds until a key is added or the hive is parsed again.
HiveKey* Hive::section(const std::u16string& path)
{
    const auto it = m_index.find(foldCase(path));
    return it == m_index.end() ? nullptr : &m_keys[it->second];
}

const HiveKey* Hive::section(const std::u16string& path) const
{
    return const_cast<Hive*>(this)->section(path);
}

bool Hive::keyExists(const std::u16string& path) const
{
    const auto folded = foldCase(path);
    if (m_index.count(folded))
        return true;
    // The added backslash keeps a key from matching a sibling that merely begins with its name:
    // ...\Soft is not found through ...\Software. The map has no order, so this looks through the
    // sections one by one.
    const auto prefix = folded + u"\\";
    return std::any_of(m_index.begin(), m_index.end(), [&](const auto& entry) { return entry.first.rfind(prefix, 0) == 0; });
}

bool Hive::addKey(const std::u16string& path)
{
    // An invalid path also gives false, so a caller that needs to tell the cases apart must look
    // the section up, as set does.
    if (section(path) || !validKeyPath(path))
        return false;
    // The size before the push is the position the new key will get, so this line must come first.
    m_index.emplace(foldCase(path), m_keys.size());
    m_keys.push_back(HiveKey{path, {}, {}});
    return true;
}

const HiveValue* Hive::find(const std::u16string& path, const std::u16string& name) const
{
    const auto* key = section(path);
    if (!key)
        return nullptr;
    const auto it = key->valueIndex.find(foldCase(name));
    // valueIndex holds positions of values, never of comments, so the std::get can't throw.
    return it == key->valueIndex.end() ? nullptr : &std::get<HiveValue>(key->entries[it->second]);
}

bool Hive::set(const std::u16string& path, const std::u16string& name, const Value& value)
{
    // Only the name needs checking: data that doesn't fit a quoted line is written as hex.
    if (!fitsOnALine(name))
        return false;
    addKey(path);
    auto* key = section(path);
    if (!key)
        return false;
    // emplace leaves an existing name alone, and then only the data is replaced: the value keeps
    // its place in the file and the spelling it was first given.
    const auto [it, added] = key->valueIndex.emplace(foldCase(name), key->entries.size());
    if (added)
        key->entries.push_back(HiveValue{name, value});
    else
        std::get<HiveValue>(key->entries[it->second]).value = value;
    return true;
}

} // namespace platform::registry
