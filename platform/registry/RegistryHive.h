#pragma once
// The hive file's content: keys and values in the registry-export text format
// ("Windows Registry Editor Version 5.00"), which a user can read and edit and which
// imports into a Windows registry as it stands. Plain C++; the file is outside input.

#include "platform/registry/RegistryCore.h"

#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace platform::registry {

struct HiveValue {
    std::u16string name;
    Value value;
};

// A comment line, kept where it stood.
struct HiveComment {
    std::u16string text;
};

struct HiveKey {
    std::u16string path; // full path from the root's name, e.g. HKEY_CURRENT_USER\software\x
    std::vector<std::variant<HiveValue, HiveComment>> entries;
    std::unordered_map<std::u16string, std::size_t> valueIndex; // case-folded name -> entry
};

struct ParseError {
    int line = 0;
    std::string reason;
};

class Hive {
public:
    // Parses the file's bytes (UTF-16LE with byte-order mark, or UTF-8); false with the
    // line and reason when they are not a registry export.
    bool parse(const std::string& bytes, ParseError& error);
    // UTF-16LE with byte-order mark and CRLF line ends, as the registry exports.
    std::string serialise() const;

    // A key exists when it has a section or one of its subkeys has.
    bool keyExists(const std::u16string& path) const;
    // Adds a section for the key; false when it already has one.
    bool addKey(const std::u16string& path);
    const HiveValue* find(const std::u16string& path, const std::u16string& name) const;
    // Sets the value in the key's section, creating the section; false when the value
    // can't be written in this format.
    bool set(const std::u16string& path, const std::u16string& name, const Value& value);

    const std::vector<HiveKey>& keys() const { return m_keys; }

private:
    HiveKey* section(const std::u16string& path);
    const HiveKey* section(const std::u16string& path) const;

    std::vector<HiveComment> m_preamble;
    std::vector<HiveKey> m_keys;
    std::unordered_map<std::u16string, std::size_t> m_index; // case-folded path -> key
};

} // namespace platform::registry
