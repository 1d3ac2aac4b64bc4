/*
 * Formats a time of day with strftime and derives from the same pattern a display format for a
 * picker. Both start from currentPattern(), which prefers a test pattern and otherwise reads the
 * locale's once and caches it until reload() clears the flag. toAnsi() and fromAnsi() convert one
 * character at a time between QString and the C locale's multibyte encoding; format() uses the
 * latter to decode what strftime wrote.
 */
#include "TimeFormat.h"

#include <clocale>
#include <climits>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <langinfo.h>

namespace platform {

namespace {

QByteArray g_testPattern;
QByteArray g_localePattern;
bool g_loaded = false;

const QByteArray& currentPattern()
{
    // Null, not empty, means no test pattern: an empty one stays in force, and format() then
    // returns a null string.
    if (!g_testPattern.isNull())
        return g_testPattern;
    if (!g_loaded) {
        // The empty name takes LC_TIME from the environment again, so a reload sees what it holds
        // by then.
        std::setlocale(LC_TIME, "");
        g_localePattern = nl_langinfo(T_FMT);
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
        // Drops the E and O modifiers, so %OH is passed on as %H.
        while ((c == 'E' || c == 'O') && i + 1 < pattern.size())
            c = pattern[++i];
        switch (c) {
        case 'r': {
            QByteArray ampm = nl_langinfo(T_FMT_AMPM);
            // A locale may have no 12-hour format, or define it by %r itself, which would stay
            // unexpanded.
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
    // The date is 1 January 1970 merely so that strftime gets valid fields.
    std::tm tm{};
    tm.tm_hour = time.hour();
    tm.tm_min = time.minute();
    tm.tm_sec = time.second();
    tm.tm_mday = 1;
    tm.tm_year = 70;
    tm.tm_isdst = -1;
    char buffer[256];
    // Returns 0 when the result does not fit, leaving the buffer unspecified; taking n bytes then
    // gives an empty text.
    const size_t n = std::strftime(buffer, sizeof buffer, fmt.constData(), &tm);
    return fromAnsi(QByteArray(buffer, qsizetype(n)));
}

QByteArray TimeFormatter::pattern() { return currentPattern(); }

void TimeFormatter::reload() { g_loaded = false; }

void TimeFormatter::setPatternForTest(const QByteArray& pattern) { g_testPattern = pattern; }

QString TimeFormatter::pickerDisplayFormat()
{
    const QByteArray pattern = expandComposites(currentPattern());
    QString out;
    QString literal;
    auto flushLiteral = [&] {
        // Quoted so that letters in it are not read as fields: %H:%M becomes HH':'mm.
        if (!literal.isEmpty())
            out += u'\'' + literal.replace(u'\'', QLatin1String("''")) + u'\'';
        literal.clear();
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            literal += QChar::fromLatin1(pattern[i]);
            continue;
        }
        char c = pattern[++i];
        while ((c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0') && i + 1 < pattern.size())
            c = pattern[++i];
        const char* field = nullptr;
        switch (c) {
        case 'H': field = "HH"; break;
        case 'k': field = "H"; break;
        case 'I': field = "hh"; break;
        case 'l': field = "h"; break;
        case 'M': field = "mm"; break;
        case 'S': field = "ss"; break;
        case 'p': field = "AP"; break;
        case 'P': field = "ap"; break;
        case '%': literal += u'%'; break;
        case 'n': literal += u' '; break;
        case 't': literal += u' '; break;
        default: break; // a date or zone field: the picker shows the time only
        }
        if (field) {
            flushLiteral();
            out += QLatin1String(field);
        }
    }
    flushLiteral();
    // An empty pattern ends up here too and gets this default.
    if (!out.contains(u'H') && !out.contains(u'h'))
        return QStringLiteral("HH:mm:ss");
    return out;
}

QByteArray toAnsi(const QString& text, int maxBytes)
{
    QByteArray out;
    std::mbstate_t state{};
    char buffer[MB_LEN_MAX];
    for (char32_t ch : text.toUcs4()) {
        size_t n = std::wcrtomb(buffer, wchar_t(ch), &state);
        if (n == size_t(-1)) {
            // The conversion state is unspecified after a failure, so it starts afresh.
            state = std::mbstate_t{};
            buffer[0] = '?';
            n = 1;
        }
        // Checked before appending: with maxBytes 4, a one-byte and two two-byte characters stop
        // after 3 bytes.
        if (out.size() + qsizetype(n) > maxBytes)
            break;
        out.append(buffer, qsizetype(n));
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes)
{
    QString out;
    std::mbstate_t state{};
    const char* p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        wchar_t wc = 0;
        size_t n = std::mbrtowc(&wc, p, left, &state);
        // Invalid or cut short at the end: one byte is replaced and decoding resumes at the next.
        if (n == size_t(-1) || n == size_t(-2)) {
            state = std::mbstate_t{};
            out += QChar(QChar::ReplacementCharacter);
            n = 1;
        } else if (n == 0) {
            // A null byte is reported as length 0; without counting it as 1 the loop would never
            // end.
            out += QChar(u'\0');
            n = 1;
        } else {
            const char32_t c = char32_t(wc);
            out += QString::fromUcs4(&c, 1);
        }
        p += n;
        left -= n;
    }
    return out;
}

} // namespace platform
