// Resources of the program file, found by name and type in the program's own module
// (FindResourceW, LoadResource, LockResource, FreeResource). What the program file does
// not carry, Qt may keep for the program (the theme): looked up there next.

#include "platform/resources/ResourceStore.h"

#include <QtEndian>

#include <windows.h>

namespace platform::resources {

namespace {

// The resource's bytes in place, in the mapped module: valid for the life of the process.
std::optional<QByteArray> lockedResource(LPCWSTR type, LPCWSTR name)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, name, type);
    HGLOBAL data = found ? LoadResource(module, found) : nullptr;
    const void* image = data ? LockResource(data) : nullptr;
    const DWORD size = image ? SizeofResource(module, found) : 0;
    if (data)
        FreeResource(data); // a no-op for a module's own resources; the image stays mapped
    if (!image || size == 0)
        return std::nullopt;
    return QByteArray::fromRawData(static_cast<const char*>(image), qsizetype(size));
}

// A resource script takes no '@' in a name: "PNG_TOP_BG@2x" is carried as PNG_TOP_BG_2X.
std::wstring wide(const QString& name)
{
    QString carried = name;
    if (carried.endsWith(QLatin1String("@2x")))
        carried = carried.chopped(3) + QLatin1String("_2X");
    return carried.toStdWString();
}

// An icon group and its images as the .ico file they were made from: the group's
// entries are the file's directory with each image's offset in place of its resource id.
std::optional<QByteArray> iconFile(const QString& name)
{
    const std::optional<QByteArray> group = lockedResource(RT_GROUP_ICON, wide(name).c_str());
    constexpr int kHeader = 6, kGroupEntry = 14, kFileEntry = 16;
    if (!group || group->size() < kHeader)
        return std::nullopt;
    const char* g = group->constData();
    const int count = qFromLittleEndian<quint16>(g + 4);
    if (group->size() < kHeader + count * kGroupEntry)
        return std::nullopt;
    QByteArray directory(g, kHeader);
    QByteArray images;
    quint32 offset = quint32(kHeader + count * kFileEntry);
    for (int i = 0; i < count; ++i) {
        const char* entry = g + kHeader + i * kGroupEntry;
        const quint16 id = qFromLittleEndian<quint16>(entry + 12);
        const std::optional<QByteArray> image = lockedResource(RT_ICON, MAKEINTRESOURCEW(id));
        if (!image)
            return std::nullopt;
        char fileEntry[kFileEntry];
        memcpy(fileEntry, entry, 8); // width, height, colours, reserved, planes, bit count
        qToLittleEndian<quint32>(quint32(image->size()), fileEntry + 8);
        qToLittleEndian<quint32>(offset, fileEntry + 12);
        directory.append(fileEntry, kFileEntry);
        images.append(*image);
        offset += quint32(image->size());
    }
    return directory + images;
}

} // namespace

std::optional<QByteArray> read(const QString& type, const QString& name)
{
    std::optional<QByteArray> bytes = type == QLatin1String("ICON")
        ? iconFile(name)
        : lockedResource(wide(type).c_str(), wide(name).c_str());
    return bytes ? bytes : readQtResource(type, name);
}

} // namespace platform::resources
