/*
 * Puts a Qt face on registry::Accessor: names and text go in as UTF-16, text comes back as
 * QString, and the calls that can fail run inside raising. The open key and the pending writes
 * live in m_accessor; this layer holds no state of its own.
 */
#include "Registry.h"

namespace platform {

namespace {

std::u16string wide(const QString& text)
{
    return text.toStdU16String();
}

// Runs an accessor operation, turning its failure into the program's exception.
template <typename F> auto raising(F&& operation)
{
    try {
        // The operation's result passes through, void included. Only registry::Error is
        // translated; anything else thrown goes on unchanged.
        return operation();
    } catch (const registry::Error& error) {
        throw ERegistryException(QString::fromUtf8(error.what()));
    }
}

} // namespace

bool TRegistry::OpenKey(const QString& key, bool create)
{
    return raising([&] { return m_accessor.OpenKey(wide(key), create); });
}

void TRegistry::setRootKey(RegistryRoot root)
{
    raising([&] { m_accessor.setRootKey(root); });
}

void TRegistry::CloseKey()
{
    raising([&] { m_accessor.CloseKey(); });
}

QString TRegistry::ReadString(const QString& name)
{
    return raising([&] { return QString::fromStdU16String(m_accessor.ReadString(wide(name))); });
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    raising([&] { m_accessor.WriteString(wide(name), wide(value)); });
}

void TRegistry::WriteExpandString(const QString& name, const QString& value)
{
    raising([&] { m_accessor.WriteExpandString(wide(name), wide(value)); });
}

void TRegistry::WriteInteger(const QString& name, qint32 value)
{
    raising([&] { m_accessor.WriteInteger(wide(name), value); });
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& data)
{
    // Copied by length, so zero bytes inside the data are kept.
    raising([&] { m_accessor.WriteBinaryData(wide(name), registry::Bytes(data.begin(), data.end())); });
}

} // namespace platform
