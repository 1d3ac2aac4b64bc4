/*
 * Finds a theme among the program's resources, parses its text and answers lookups on it.
 * findStyle() runs parseStyle() on one resource after another until a declared name matches.
 * Parsing sorts the lines into tables but leaves the values as text; colours and fonts are decoded
 * at lookup by colorFromText() and fontFromText(). A broken line structure therefore rejects the
 * whole theme, while a bad value shows up later as an invalid colour or an absent font.
 */
#include "StyleData.h"

#include "platform/resources/Resources.h"

#include <QDir>

namespace theme {

namespace {

// Serves both as the directory listed in Qt's resource tree and as the type handed to
// findResource(), so the two have to agree.
const QString kResourceType = QStringLiteral("VCLSTYLE");
const QByteArray kMagic = "TOCKLY_STYLE 1.0";

// Returns the first entry with exactly this name, so of duplicates the earliest counts. The
// pointer refers into the list and holds only while the list is unchanged.
const StyleEntry* findEntry(const QList<StyleEntry>& entries, const QString& name) {
    for (const StyleEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

} // namespace

QColor StyleData::styleColor(const QString& element) const {
    const StyleEntry* entry = findEntry(styleColors, element);
    return entry ? colorFromText(entry->value) : QColor();
}

QColor StyleData::systemColor(const QString& name) const {
    const StyleEntry* entry = findEntry(systemColors, name);
    return entry ? colorFromText(entry->value) : QColor();
}

// Nothing comes back both when the entry is missing and when its text does not parse, so callers
// need a single fallback.
std::optional<FontEntry> StyleData::styleFont(const QString& name) const {
    const StyleEntry* entry = findEntry(styleFonts, name);
    return entry ? fontFromText(entry->value) : std::nullopt;
}

QList<QColor> StyleData::lookColors(const QString& key) const {
    QList<QColor> colors;
    // Empty parts are dropped and the later colours move up: "#111111,,#222222" gives two colours,
    // not three. A part that is not a colour stays in the list as an invalid one and keeps its
    // position.
    const QStringList parts = looks.value(key).split(u',', Qt::SkipEmptyParts);
    for (const QString& part : parts)
        colors.append(QColor::fromString(part.trimmed()));
    return colors;
}

// Reads an INI-like text whose first line must be the magic. Trimming lines takes off the carriage
// return of Windows line ends as well.
std::optional<StyleData> parseStyle(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kMagic)
        return std::nullopt;

    StyleData style;
    QString section;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        // A # marks a comment just at the start of a line, so colour values such as "Tick=#202020"
        // are unaffected.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them. Both a missing
        // sign (-1) and an empty key (0) reject the whole text.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            return std::nullopt;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("Style")) {
            if (key == QLatin1String("Name"))
                style.name = value;
            else if (key == QLatin1String("Version"))
                style.version = value;
            else if (key == QLatin1String("Author"))
                style.author = value;
            else if (key == QLatin1String("AuthorEMail"))
                style.authorEMail = value;
            else if (key == QLatin1String("AuthorURL"))
                style.authorUrl = value;
        } else if (section == QLatin1String("StyleColors")) {
            style.styleColors.append({key, value});
        } else if (section == QLatin1String("SystemColors")) {
            style.systemColors.append({key, value});
        } else if (section == QLatin1String("StyleFonts")) {
            style.styleFonts.append({key, value});
        } else if (!section.isEmpty()) {
            // Sections without a branch of their own land here, so CaptionHeight under [Form] is
            // stored as "Form/CaptionHeight". A repeated key replaces the earlier value, unlike
            // the lists above, where the first match wins. Entries ahead of the first section are
            // ignored.
            style.looks.insert(section + u'/' + key, value);
        }
    }
    // findStyle() selects by the declared name, so a theme without one could not be chosen.
    if (style.name.isEmpty())
        return std::nullopt;
    return style;
}

QColor colorFromText(const QString& text) {
    if (text.size() == 9 && text.startsWith(u'$')) {
        bool ok = false;
        const uint value = text.mid(1).toUInt(&ok, 16);
        if (!ok || (value >> 24) != 0)
            return {};
        // The lowest byte is red: $00FF8000 gives red 0x00, green 0x80 and blue 0xFF. The top byte
        // has to be zero, and was tested above.
        return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    }
    // Written as 0xRRGGBB, the reverse byte order of the "$" notation. Names match with exact
    // letter case, and one that is not in the table gives an invalid colour.
    static const QHash<QString, QRgb> named = {
        {QStringLiteral("clBlack"), 0x000000},  {QStringLiteral("clMaroon"), 0x800000},
        {QStringLiteral("clGreen"), 0x008000},  {QStringLiteral("clOlive"), 0x808000},
        {QStringLiteral("clNavy"), 0x000080},   {QStringLiteral("clPurple"), 0x800080},
        {QStringLiteral("clTeal"), 0x008080},   {QStringLiteral("clGray"), 0x808080},
        {QStringLiteral("clSilver"), 0xC0C0C0}, {QStringLiteral("clRed"), 0xFF0000},
        {QStringLiteral("clLime"), 0x00FF00},   {QStringLiteral("clYellow"), 0xFFFF00},
        {QStringLiteral("clBlue"), 0x0000FF},   {QStringLiteral("clFuchsia"), 0xFF00FF},
        {QStringLiteral("clAqua"), 0x00FFFF},   {QStringLiteral("clWhite"), 0xFFFFFF},
    };
    const auto it = named.constFind(text);
    return it == named.constEnd() ? QColor() : QColor::fromRgb(*it);
}

// Expects family, points, charset, red, green and blue, then optional style words. The number
// fields tolerate no error: one bad field discards the entry instead of leaving it half filled.
std::optional<FontEntry> fontFromText(const QString& text) {
    const QStringList fields = text.split(u',');
    if (fields.size() < 6)
        return std::nullopt;
    FontEntry font;
    font.family = fields[0];
    // One flag per number, because a shared one would be overwritten by the next conversion and
    // hide an earlier failure.
    bool ok[5] = {};
    font.points = fields[1].toInt(&ok[0]);
    font.charset = fields[2].toInt(&ok[1]);
    const int r = fields[3].toInt(&ok[2]);
    const int g = fields[4].toInt(&ok[3]);
    const int b = fields[5].toInt(&ok[4]);
    for (bool fine : ok)
        if (!fine)
            return std::nullopt;
    if (font.family.isEmpty() || font.points <= 0 || r < 0 || r > 255 || g < 0 || g > 255 ||
        b < 0 || b > 255)
        return std::nullopt;
    font.color = QColor(r, g, b);
    // The suffixes come in a fixed order, each at most once.
    static const QStringList order = {QStringLiteral("bold"), QStringLiteral("italic"),
                                      QStringLiteral("underline"), QStringLiteral("strikeout")};
    qsizetype next = 0;
    for (qsizetype i = 6; i < fields.size(); ++i) {
        // Searching from next onwards enforces the order and refuses repeats. "italic,underline"
        // is found at 1 and then at 2; in "underline,bold" the first sets next to 3, bold is no
        // longer found, and the entry is refused.
        const qsizetype at = order.indexOf(fields[i], next);
        if (at < 0)
            return std::nullopt;
        next = at + 1;
        (at == 0   ? font.bold
         : at == 1 ? font.italic
         : at == 2 ? font.underline
                   : font.strikeout) = true;
    }
    return font;
}

// Goes through the resources sorted by name, so if two themes declare the same name the first in
// that order is returned. Resources that cannot be read or parsed are passed over.
std::optional<StyleData> findStyle(const QString& name) {
    const QStringList resources =
        QDir(QStringLiteral(":/") + kResourceType).entryList(QDir::Files, QDir::Name);
    for (const QString& resource : resources) {
        const auto bytes = platform::findResource(kResourceType, resource);
        if (!bytes)
            continue;
        auto style = parseStyle(*bytes);
        if (style && style->name.compare(name, Qt::CaseInsensitive) == 0)
            return style;
    }
    return std::nullopt;
}

} // namespace theme
