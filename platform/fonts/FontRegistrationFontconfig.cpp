// Font files through fontconfig's cache of their folder. Qt's own way reads the whole
// file at every start (its character map most of all: about 0.7 million instructions a
// file, before the first window); fontconfig keeps what it learnt of a folder's fonts in
// its cache, checked against the folder's time stamp. The cache is written by the first
// start that finds none (for Wine's folder of 63 fonts, about 45 million instructions,
// once).
//
// The faces go into fontconfig's set of application fonts, where Qt puts its own and
// from where it takes them when it first lists the fonts. Qt empties that set only when
// an application font is removed, which the program never does.

#include "platform/fonts/FontRegistration.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QMap>

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace platform {

namespace {

QStringList registerThroughQt(const QString& path)
{
    return QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
}

FcFontSet* applicationFonts()
{
    if (FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetApplication))
        return fonts;
    // Adding a file makes the set; a file that is not there adds nothing to it.
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>("/nonexistent/font"));
    return FcConfigGetFonts(nullptr, FcSetApplication);
}

// A copy of a face's pattern of its own, in the heap: the cache it came from, mapped whole
// with every other font of its folder (144 KB for Wine's 63), can then be let go. Its
// character set is copied too: fontconfig's own copy of one would refer to the cache.
FcPattern* ownCopy(const FcPattern* face)
{
    FcPattern* copy = FcPatternCreate();
    FcPatternIter it;
    FcPatternIterStart(face, &it);
    for (bool more = copy && FcPatternIterIsValid(face, &it); more; more = FcPatternIterNext(face, &it)) {
        const char* object = FcPatternIterGetObject(face, &it);
        for (int i = 0, n = FcPatternIterValueCount(face, &it); i < n; ++i) {
            FcValue value;
            if (FcPatternIterGetValue(face, &it, i, &value, nullptr) != FcResultMatch)
                continue;
            FcCharSet* characters = nullptr;
            if (value.type == FcTypeCharSet) {
                characters = FcCharSetCreate();
                FcCharSetMerge(characters, value.u.c, nullptr);
                value.u.c = characters;
            }
            FcPatternAdd(copy, object, value, FcTrue); // strings and the rest are copied
            if (characters)
                FcCharSetDestroy(characters);
        }
    }
    return copy;
}

// Adds the faces that fontconfig's cache of `folder` holds for `files` to the application
// fonts; the family names found, by file.
QHash<QByteArray, QStringList> registerFromCache(const QByteArray& folder, const QList<QByteArray>& files)
{
    // Reads the cache, or reads the folder's fonts and writes it when there is none.
    FcCache* cache = FcDirCacheRead(reinterpret_cast<const FcChar8*>(folder.constData()),
                                    FcFalse, nullptr);
    if (!cache)
        return {};
    QHash<QByteArray, QStringList> families;
    FcFontSet* target = applicationFonts();
    FcFontSet* faces = target ? FcCacheCopySet(cache) : nullptr;
    for (int i = 0; faces && i < faces->nfont; ++i) {
        FcPattern* face = faces->fonts[i];
        FcChar8* path = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(face, FC_FILE, 0, &path) != FcResultMatch
            || !files.contains(reinterpret_cast<const char*>(path))
            || FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        FcPattern* own = ownCopy(face);
        if (!own || !FcFontSetAdd(target, own)) { // the set takes the copy
            if (own)
                FcPatternDestroy(own);
            continue;
        }
        QStringList& names = families[reinterpret_cast<const char*>(path)];
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
        if (!names.contains(name))
            names << name;
    }
    if (faces)
        FcFontSetDestroy(faces);
    FcDirCacheUnload(cache);
    return families;
}

} // namespace

QList<QStringList> registerFontFiles(const QStringList& paths)
{
    QList<QByteArray> files; // each path made absolute; empty where it is no file
    QMap<QByteArray, QList<QByteArray>> byFolder;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        files << (info.isFile() ? QFile::encodeName(info.absoluteFilePath()) : QByteArray());
        if (!files.last().isEmpty())
            byFolder[QFile::encodeName(info.absolutePath())] << files.last();
    }
    QHash<QByteArray, QStringList> found;
    for (auto folder = byFolder.cbegin(); folder != byFolder.cend(); ++folder)
        found.insert(registerFromCache(folder.key(), folder.value()));
    QList<QStringList> families;
    for (const QByteArray& file : files)
        families << found.value(file);

    // Qt lists the fonts once, at its first use of one; a file whose faces it has not
    // seen (or that fontconfig could not take) is registered Qt's own way.
    const QStringList known = QFontDatabase::families();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QStringList& names = families.at(i);
        const auto seen = [&known](const QString& name) { return known.contains(name); };
        if (names.isEmpty() || !std::all_of(names.begin(), names.end(), seen))
            families[i] = registerThroughQt(paths.at(i));
    }
    return families;
}

} // namespace platform
