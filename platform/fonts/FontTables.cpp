/*
 * Reads single tables out of font files and remembers per file what is needed to pick a face
 * later. addFontFiles registers the files with the toolkit, then reads each accepted file's tables
 * through fontFileTable into the list behind faces(). registeredGasp answers from that list alone
 * and opens no file, so addFontFiles has to run first for it to find anything.
 */
#include "platform/fonts/FontTables.h"

#include "platform/fonts/FontRegistration.h"

#include <QFile>
#include <QFont>
#include <QList>

#include <cstdlib>

namespace platform {

namespace {

// The caller checks that at + size lies within bytes. uchar keeps bytes from 0x80 up from being
// sign-extended over those already gathered; 01 90 gives 400.
quint32 bigEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(bytes[at + i]);
    return value;
}

struct Face {
    QStringList families;
    int weight = QFont::Normal;
    bool italic = false;
    QByteArray gasp;
};

QList<Face>& faces()
{
    static QList<Face> registered;
    return registered;
}

} // namespace

QByteArray fontFileTable(QIODevice& file, const char* tag)
{
    constexpr int kHeader = 12;
    constexpr int kRecord = 16;
    if (!file.seek(0))
        return {};
    const QByteArray header = file.read(kHeader);
    if (header.size() < kHeader)
        return {};
    const quint32 version = bigEndian(header, 0, 4);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
        return {};
    const int tables = int(bigEndian(header, 4, 2));
    const QByteArray records = file.read(qint64(tables) * kRecord);
    if (records.size() < qsizetype(tables) * kRecord)
        return {};
    for (int i = 0; i < tables; ++i) {
        const qsizetype at = qsizetype(i) * kRecord;
        if (records.mid(at, 4) != QByteArray(tag, 4))
            continue;
        const quint32 offset = bigEndian(records, at + 8, 4);
        const quint32 length = bigEndian(records, at + 12, 4);
        // Added as 64 bits, as two 32-bit numbers could wrap round and pass. Checking before the
        // read also keeps a false length from asking for more than the file holds.
        if (quint64(offset) + length > quint64(file.size()) || !file.seek(offset))
            return {};
        const QByteArray table = file.read(length);
        return table.size() == qsizetype(length) ? table : QByteArray();
    }
    return {};
}

void addFontFiles(const QStringList& paths)
{
    const QList<QStringList> families = registerFontFiles(paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (families.at(i).isEmpty())
            continue;
        QFile file(paths.at(i));
        // A few small reads: Qt's read-ahead buffer would cost more than they do.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            continue;
        Face face;
        face.families = families.at(i);
        // OS/2's weight class and italic bit, as the toolkit reads them to match a font.
        const QByteArray os2 = fontFileTable(file, "OS/2");
        // The two bytes at 62 end at 64; a shorter or absent table leaves the face normal and
        // upright.
        if (os2.size() >= 64) {
            face.weight = int(bigEndian(os2, 4, 2));
            face.italic = bigEndian(os2, 62, 2) & 0x1;
        }
        // Kept even when empty: registeredGasp then returns an empty table, not the nullopt of an
        // unknown family.
        face.gasp = fontFileTable(file, "gasp");
        faces().append(face);
    }
}

std::optional<QByteArray> registeredGasp(const QFont& font)
{
    const Face* best = nullptr;
    int bestDistance = 0;
    for (const Face& face : faces()) {
        if (!face.families.contains(font.family(), Qt::CaseInsensitive))
            continue;
        // The nearest weight, an upright face standing in for a missing italic one.
        const int distance = std::abs(face.weight - font.weight()) + (face.italic != font.italic() ? 1000 : 0);
        // For a 700 italic font, a 400 italic face is at 300 and a 700 upright one at 1000, so the
        // italic wins. On a tie the face registered first stays.
        if (!best || distance < bestDistance) {
            best = &face;
            bestDistance = distance;
        }
    }
    if (!best)
        return std::nullopt;
    return best->gasp;
}

} // namespace platform
