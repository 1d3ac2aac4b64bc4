#include "TimeFormat.h"

#include "platform/timeformat/LocaleTime.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

QByteArray g_testPattern;
QByteArray g_localePattern;
bool g_loaded = false;

// A time of day alone has no zone, and strftime writes nothing for one: the conversion
// goes, and with it one blank that would be left at an end or doubled ("%Z %I:%M:%S %p"
// would read " 02:30:05 PM").
QByteArray withoutZone(const QByteArray& pattern)
{
    QByteArray out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        const char c = pattern[++i];
        if (c != 'Z' && c != 'z') {
            out += '%';
            out += c; // "%%" included: its second '%' is no conversion
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == ' ')
            ++i;
        else if (out.endsWith(' '))
            out.chop(1);
    }
    return out;
}

const QByteArray& currentPattern()
{
    if (!g_testPattern.isNull())
        return g_testPattern;
    if (!g_loaded) {
        g_localePattern = withoutZone(localetime::timePattern());
        g_loaded = true;
    }
    return g_localePattern;
}

// Composite conversions spelled out, so the picker's format can be derived field by field.
QByteArray expandComposites(const QByteArray& pattern)
{
    QByteArray out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        char c = pattern[++i];
        while ((c == 'E' || c == 'O') && i + 1 < pattern.size())
            c = pattern[++i];
        switch (c) {
        case 'r': {
            QByteArray ampm = localetime::twelveHourPattern();
            out += ampm.isEmpty() || ampm.contains("%r") ? QByteArray("%I:%M:%S %p") : ampm;
            break;
        }
        case 'T': out += "%H:%M:%S"; break;
        case 'R': out += "%H:%M"; break;
        default: out += '%'; out += c; break;
        }
    }
    return out;
}

} // namespace

QString TimeFormatter::format(const QTime& time)
{
    const QByteArray& fmt = currentPattern();
    if (fmt.isEmpty())
        return QString();
    return fromAnsi(localetime::format(fmt, time));
}

QByteArray TimeFormatter::pattern() { return currentPattern(); }

void TimeFormatter::reload() { g_loaded = false; }

void TimeFormatter::setPatternForTest(const QByteArray& pattern)
{
    g_testPattern = pattern.isNull() ? QByteArray() : withoutZone(pattern);
    if (!pattern.isNull() && g_testPattern.isNull())
        g_testPattern = QByteArray(""); // an empty pattern is still one
}

namespace {

// The picker's fields for one strftime pattern, with the pattern's own text quoted as
// literal text; nothing when a conversion has no field of Qt's that writes it alike.
std::optional<QString> qtDisplayFormat(const QString& pattern)
{
    QString out;
    QString literal;
    bool anyField = false;
    auto flushLiteral = [&] {
        // Qt reads "''" as a quote both inside quoted text and outside it, so text of
        // quotes alone is written unquoted: "''''" would be two.
        const bool quotesAlone = literal.count(u'\'') == literal.size();
        literal.replace(u'\'', QLatin1String("''"));
        if (!literal.isEmpty())
            out += quotesAlone ? literal : u'\'' + literal + u'\'';
        literal.clear();
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%' || i + 1 >= pattern.size()) {
            literal += pattern[i];
            continue;
        }
        bool unpadded = false;
        QChar c = pattern[++i];
        for (; i + 1 < pattern.size(); c = pattern[++i]) {
            if (c == u'-')
                unpadded = true;
            else if (c == u'_' || (c.isDigit() && c != u'0'))
                return std::nullopt; // padded with blanks or to a width of its own
            else if (c != u'0' && c != u'^' && c != u'#' && c != u'E' && c != u'O')
                break;
        }
        QString field;
        switch (c.unicode()) {
        case 'H': field = unpadded ? QStringLiteral("H") : QStringLiteral("HH"); break;
        case 'I': field = unpadded ? QStringLiteral("h") : QStringLiteral("hh"); break;
        case 'k': if (!unpadded) return std::nullopt; field = QStringLiteral("H"); break;
        case 'l': if (!unpadded) return std::nullopt; field = QStringLiteral("h"); break;
        case 'M': field = unpadded ? QStringLiteral("m") : QStringLiteral("mm"); break;
        case 'S': field = unpadded ? QStringLiteral("s") : QStringLiteral("ss"); break;
        case 'p': field = QStringLiteral("AP"); break;
        case 'P': field = QStringLiteral("ap"); break;
        case 'Z': case 'z': break; // a time of day alone has no zone: strftime writes nothing
        case '%': literal += u'%'; break;
        case 'n': literal += u'\n'; break;
        case 't': literal += u'\t'; break;
        default: return std::nullopt; // a date, or a conversion we do not know
        }
        if (!field.isEmpty()) {
            flushLiteral();
            out += field;
            anyField = true;
        }
    }
    flushLiteral();
    if (!anyField)
        return std::nullopt;
    return out;
}

} // namespace

TimeFormatter::PickerFormat TimeFormatter::pickerFormat()
{
    // Decoded as the formatter's output is, so the quoted text is the clock's text.
    const QString pattern = fromAnsi(expandComposites(currentPattern()));
    if (const std::optional<QString> display = qtDisplayFormat(pattern)) {
        // Times that tell every field's padding, both halves of the day and midnight.
        static const QTime samples[] = {QTime(0, 0, 0),   QTime(1, 2, 3),    QTime(9, 5, 7),
                                        QTime(11, 59, 59), QTime(12, 0, 0), QTime(13, 4, 5),
                                        QTime(23, 59, 59)};
        // The AM/PM texts are the locale's; Qt's may be written otherwise than the C library's.
        for (const QLocale& locale : {localetime::timeLocale(), QLocale::c()}) {
            const bool same = std::all_of(std::begin(samples), std::end(samples), [&](const QTime& t) {
                return locale.toString(t, *display) == format(t);
            });
            if (same)
                return {*display, locale, true};
        }
    }
    return {QStringLiteral("HH:mm:ss"), QLocale::c(), false};
}

QByteArray toAnsi(const QString& text, int maxBytes)
{
    return localetime::toAnsi(text, maxBytes);
}

QString fromAnsi(const QByteArray& bytes)
{
    return localetime::fromAnsi(bytes);
}

} // namespace platform
