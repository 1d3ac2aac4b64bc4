#pragma once
// The theme as data: its declared name, the colour and font tables in the toolkit's
// notation, and the drawing values of the elements the program's windows use.

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace theme {

struct StyleEntry {
    QString name;
    QString value; // as stored, in the toolkit's notation
};

struct FontEntry {
    QString family;
    int points = 0;
    int charset = 0;
    QColor color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

struct StyleData {
    QString name;
    QString version;
    QString author;
    QString authorEMail;
    QString authorUrl;
    QList<StyleEntry> styleColors;  // in stored order
    QList<StyleEntry> systemColors; // in stored order
    QList<StyleEntry> styleFonts;   // in stored order
    // Element looks: "Section/Key" -> value.
    QHash<QString, QString> looks;

    QColor styleColor(const QString& element) const;
    QColor systemColor(const QString& name) const;
    std::optional<FontEntry> styleFont(const QString& name) const;
    QString look(const QString& key) const { return looks.value(key); }
    // A look given as one or more comma-separated colours (#RRGGBB or #AARRGGBB).
    QList<QColor> lookColors(const QString& key) const;
    QColor lookColor(const QString& key) const { return lookColors(key).value(0); }
    int lookInt(const QString& key) const { return looks.value(key).toInt(); }
};

// Parses the theme text; nothing when it is not a theme of ours or lacks its name.
std::optional<StyleData> parseStyle(const QByteArray& text);

// A colour in the toolkit's notation: "$00BBGGRR" or a named colour ("clWhite").
// "clDefault" and "clNone" give an invalid colour: no colour of the theme's own.
QColor colorFromText(const QString& text);

// A font entry: "Tahoma,8,1,255,255,255,bold".
std::optional<FontEntry> fontFromText(const QString& text);

// The theme the program carries under this declared name, letter case ignored; the
// resource's own name plays no part.
std::optional<StyleData> findStyle(const QString& name);

} // namespace theme
