/*
 * Builds a list of named checks that write and read registry values through an Accessor, on
 * whatever Backend the runner's Fixture hands out. A check passes when its function returns and
 * fails by throwing Failure. The rows of readRows become checks in cases, followed by those
 * written out there. What they share is the store under kKey, so the fixture has to be reset
 * between two of them. Several open a second Accessor on a fresh back end, to see what was really
 * stored and not what the first one remembers.
 */
#pragma once
// The registry accessor's cases, one table for every back end: the Qt test runs it on
// the file hive, the cross-built runner under Wine on the Win32 registry. Plain C++.

#include "platform/registry/RegistryCore.h"

#include <functional>
#include <string>
#include <vector>

namespace accessor_cases {

using namespace platform::registry;

// Not derived from std::exception, so a runner has to catch this type itself.
struct Failure {
    std::string what;
};

// Throws at the first failed condition, so the rest of the case is skipped. The message is built
// by the caller even when the condition holds.
inline void check(bool ok, const std::string& what)
{
    if (!ok)
        throw Failure{what};
}

// What a back end gives the cases.
struct Fixture {
    // Virtual, so that a runner can delete its own fixture through this type.
    virtual ~Fixture() = default;
    // Leaves no trace of earlier cases under kKey.
    virtual void reset() = 0;
    // Hands over a new back end that the Accessor then owns. Cases call this more than once, and
    // the back ends given out between two resets must work on the same store.
    virtual std::unique_ptr<Backend> backend() = 0;
    // Makes kBlocked a key that can be neither opened nor created for writing.
    virtual void blockWrites() = 0;
};

struct Case {
    std::string name;
    std::function<void(Fixture&)> run;
};

inline const std::u16string kKey = u"software\\tockly_cases";
// Lies below kKey, so reset also has to clear away whatever blockWrites set up.
inline const std::u16string kBlocked = kKey + u"\\blocked";

// The bytes of the text as the registry holds them, two for each UTF-16 unit plus two for the
// terminating zero. "no" gives 6 bytes, or 4 when terminated is false.
inline Bytes utf16(const std::u16string& text, bool terminated = true)
{
    auto data = textData(text);
    if (!terminated)
        data.resize(data.size() - 2);
    return data;
}

inline std::string shown(const std::u16string& text)
{
    std::string quoted(1, '"'); // not "\"" + ...: GCC 12's -Wrestrict at -O3
    return quoted.append(toUtf8(text)).append(1, '"');
}

// Runs the operation and checks that it raises exactly this message.
inline void expectError(const std::function<void()>& operation, const std::string& message)
{
    // Another kind of exception passes through and ends the case. The text must match in full,
    // including the value's name inside it.
    try {
        operation();
    } catch (const Error& error) {
        check(error.what() == message, "raised \"" + std::string(error.what()) + "\", expected \"" + message + "\"");
        return;
    }
    throw Failure{"no error, expected \"" + message + "\""};
}

// The left side is taken by value, so appending doesn't change the caller's bytes. utf16(u"n") +
// Bytes{0, 0} gives 4 + 2 = 6 bytes.
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A value stored as it stands, then read with ReadString.
struct ReadRow {
    const char* name;
    // When false nothing is written and stored is ignored, which is how the missing value is made.
    bool store;
    Value stored;
    std::u16string text; // expected, when error is empty
    // Never null: the case looks at its first character to tell whether an error is expected.
    const char* error;   // expected message, "" when none
};

// GCC 12 at -O3 takes the vectors of this table's temporaries for uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
inline std::vector<ReadRow> readRows()
{
    // The row with a zero inside passes the length 5, since the literal alone would end at that
    // zero; all 5 units are stored and "n" must come back. Binary data raises the type error, but
    // a binary value of no bytes reads as empty text, so the size counts before the type.
    return {
        {"missing value reads empty", false, {}, u"", ""},
        {"empty text", true, {RegSz, utf16(u"")}, u"", ""},
        {"text without any data", true, {RegSz, {}}, u"", ""},
        {"y", true, {RegSz, utf16(u"y")}, u"y", ""},
        {"n", true, {RegSz, utf16(u"n")}, u"n", ""},
        {"N", true, {RegSz, utf16(u"N")}, u"N", ""},
        {"no", true, {RegSz, utf16(u"no")}, u"no", ""},
        {"n with a blank", true, {RegSz, utf16(u"n ")}, u"n ", ""},
        {"REG_EXPAND_SZ n", true, {RegExpandSz, utf16(u"n")}, u"n", ""},
        {"text ends at its first zero", true, {RegSz, utf16(std::u16string(u"n\0yes", 5))}, u"n", ""},
        {"text without terminating zero", true, {RegSz, utf16(u"no", false)}, u"no", ""},
        {"non-ASCII text", true, {RegSz, utf16(u"\u00fc\u20ac\U0001D11E")}, u"\u00fc\u20ac\U0001D11E", ""},
        {"REG_DWORD", true, {RegDword, {1, 0, 0, 0}}, u"", "Invalid data type for 'v'"},
        {"REG_BINARY", true, {RegBinary, {'n', 0}}, u"", "Invalid data type for 'v'"},
        {"REG_MULTI_SZ", true, {RegMultiSz, utf16(u"n") + Bytes{0, 0}}, u"", "Invalid data type for 'v'"},
        {"REG_BINARY without data reads empty", true, {RegBinary, {}}, u"", ""},
    };
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

inline std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const auto& row : readRows()) {
        // The row is copied into the function, because the function runs long after this loop and
        // its vector are gone.
        all.push_back({std::string("read: ") + row.name, [row](Fixture& fx) {
                           Accessor registry(fx.backend());
                           check(registry.OpenKey(kKey, true), "OpenKey with create");
                           if (row.store)
                               registry.writeValue(u"v", row.stored);
                           if (*row.error) {
                               // The message names the value as the caller spelled it, here the
                               // lower-case v.
                               expectError([&] { registry.ReadString(u"v"); }, row.error);
                               return;
                           }
                           const auto text = registry.ReadString(u"V"); // names are case-blind
                           check(text == row.text, "read " + shown(text) + ", expected " + shown(row.text));
                       }});
    }

    all.push_back({"missing key: OpenKey fails and creates nothing", [](Fixture& fx) {
                       Accessor registry(fx.backend());
                       check(!registry.OpenKey(kKey + u"\\absent", false), "OpenKey of a missing key succeeded");
                       check(!registry.hasCurrentKey(), "a key is current after a failed OpenKey");
                       // A second Accessor asks again, because the failed attempt could have left
                       // the key behind without making it current.
                       Accessor again(fx.backend());
                       check(!again.OpenKey(kKey + u"\\absent", false), "OpenKey without create made the key");
                       // One character over the limit of 255. Create is true here, so the refusal
                       // can't come from the key merely being absent.
                       check(!again.OpenKey(kKey + u"\\" + std::u16string(256, u'x'), true),
                             "a key name over 255 characters was accepted");
                   }});

    all.push_back({"OpenKey with create makes the key; its path is case-blind", [](Fixture& fx) {
                       {
                           // The inner block destroys this Accessor before the next one looks, so
                           // the key has to be in the store by then.
                           Accessor registry(fx.backend());
                           check(registry.OpenKey(kKey + u"\\Made", true), "OpenKey with create failed");
                       }
                       Accessor registry(fx.backend());
                       // Differs from the path that made the key in its leading backslash and in
                       // the case of its letters, and must still find it.
                       check(registry.OpenKey(u"\\SOFTWARE\\TOCKLY_CASES\\made", false), "the made key is not found");
                   }});

    all.push_back({"WriteString stores REG_SZ wide text with its terminating zero", [](Fixture& fx) {
                       Accessor registry(fx.backend());
                       check(registry.OpenKey(kKey, true), "OpenKey with create");
                       // Puts a number under the name first, so the text has to replace a value of
                       // another type under a differently cased name, not add a second one.
                       registry.WriteInteger(u"play_sound", 7);
                       registry.WriteString(u"Play_Sound", u"y"); // replaces it, whatever its type
                       const auto value = registry.readValue(u"play_sound");
                       check(value && value->type == RegSz, "not REG_SZ");
                       // One UTF-16 unit, low byte first, then the two bytes of the terminating
                       // zero.
                       check(value->data == Bytes{'y', 0, 0, 0}, "not the 4 bytes of \"y\"");
                   }});

    all.push_back({"every value type round-trips exactly", [](Fixture& fx) {
                       // Holds each byte value once, zero included, so a back end that stops at a
                       // zero or alters certain bytes is found out.
                       Bytes all256;
                       for (int b = 0; b < 256; ++b)
                           all256.push_back(std::uint8_t(b));
                       // Chosen for what a back end storing text could spoil: quotes, backslashes,
                       // line breaks and brackets, in names too. The value "odd" has 3 bytes,
                       // which is no whole number of UTF-16 units, and must not be padded or cut.
                       // The empty name is the key's default value.
                       const std::vector<std::pair<std::u16string, Value>> values = {
                           {u"text", {RegSz, utf16(u"tab\t \"quoted\" back\\slash \u00fc\u20ac\U0001D11E")}},
                           {u"lines", {RegSz, utf16(u"one\r\ntwo")}},
                           {u"odd", {RegSz, {'a', 0, 'b'}}},
                           {u"expand", {RegExpandSz, utf16(u"%USERPROFILE%\\x")}},
                           {u"number", {RegDword, {0x78, 0x56, 0x34, 0x12}}},
                           {u"bytes", {RegBinary, all256}},
                           {u"nothing", {RegBinary, {}}},
                           {u"list", {RegMultiSz, utf16(u"a") + utf16(u"b") + Bytes{0, 0}}},
                           {u"big", {RegQword, {1, 2, 3, 4, 5, 6, 7, 8}}},
                           {u"none", {RegNone, {9}}},
                           {u"", {RegSz, utf16(u"default value")}},
                           {u"name \"with\" \\ and = [x]", {RegSz, utf16(u"n")}},
                       };
                       {
                           Accessor registry(fx.backend());
                           check(registry.OpenKey(kKey, true), "OpenKey with create");
                           for (const auto& [name, value] : values)
                               registry.writeValue(name, value);
                       }
                       Accessor registry(fx.backend());
                       check(registry.OpenKey(kKey, false), "OpenKey");
                       for (const auto& [name, value] : values) {
                           // Reads the raw value, so type and bytes are both compared, and a value
                           // that has vanished fails as well.
                           const auto back = registry.readValue(name);
                           check(back && *back == value, "value " + shown(name) + " changed");
                       }
                   }});

    all.push_back({"writing without an open key fails with the value's name", [](Fixture& fx) {
                       Accessor registry(fx.backend());
                       // Fails before any OpenKey, and further down once more after CloseKey: both
                       // leave the Accessor without a current key.
                       expectError([&] { registry.WriteString(u"play_sound", u"y"); },
                                   "Failed to set data for 'play_sound'");
                       check(registry.OpenKey(kKey, true), "OpenKey with create");
                       registry.CloseKey();
                       expectError([&] { registry.WriteString(u"x", u"y"); }, "Failed to set data for 'x'");
                   }});

    all.push_back({"a key that can't be written: OpenKey fails, the write raises", [](Fixture& fx) {
                       // Done before the Accessor is made, so the key is already blocked when it
                       // is first opened.
                       fx.blockWrites();
                       Accessor registry(fx.backend());
                       check(!registry.OpenKey(kBlocked, true), "OpenKey of a blocked key succeeded");
                       // The failed OpenKey leaves no current key, so the write raises the same
                       // message as one without any OpenKey. A caller that ignores the false
                       // result still learns of the failure here.
                       expectError([&] { registry.WriteString(u"play_sound", u"n"); },
                                   "Failed to set data for 'play_sound'");
                   }});
    return all;
}

} // namespace accessor_cases
