#pragma once
// The registry accessor as the program uses it: text in QString, failures raised as
// ERegistryException for the default error report.

#include "platform/dialogs/Exception.h"
#include "platform/registry/RegistryCore.h"

#include <QString>

namespace platform {

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

using RegistryRoot = registry::Root;
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;

// Root HKEY_CURRENT_USER, full access to every key it opens, lazy writing (closing a
// key forces nothing to disk). Releasing it closes a key that is still open.
class TRegistry {
public:
    TRegistry() = default;

    RegistryRoot RootKey() const { return m_accessor.rootKey(); }
    // Closes the current key, which belongs to the old root.
    void setRootKey(RegistryRoot root);

    // False when the key is missing (and create is not set) or can't be opened.
    bool OpenKey(const QString& key, bool create);
    // Raises "Failed to set data for '%s'" when what was written can't be stored.
    void CloseKey();

    // Empty for a missing value or one without data; REG_SZ and REG_EXPAND_SZ up to
    // their first zero character; any other type that holds data is an error.
    QString ReadString(const QString& name);
    // A REG_SZ value: wide text with its terminating zero.
    void WriteString(const QString& name, const QString& value);
    void WriteExpandString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, qint32 value);
    void WriteBinaryData(const QString& name, const QByteArray& data);

private:
    registry::Accessor m_accessor;
};

} // namespace platform
