// The C library's time format (LC_TIME) and multibyte character set (LC_CTYPE).

#include "platform/timeformat/LocaleTime.h"

#include <clocale>
#include <climits>
#include <ctime>
#include <cwchar>
#include <langinfo.h>

namespace platform::localetime {

QByteArray timePattern()
{
    // Sets LC_TIME from the environment; twelveHourPattern, format and timeLocale work with the
    // LC_TIME in force and do not set it themselves.
    std::setlocale(LC_TIME, "");
    return nl_langinfo(T_FMT);
}

QByteArray twelveHourPattern()
{
    return nl_langinfo(T_FMT_AMPM);
}

QByteArray format(const QByteArray& pattern, const QTime& time)
{
    std::tm tm{};
    tm.tm_hour = time.hour();
    tm.tm_min = time.minute();
    tm.tm_sec = time.second();
    tm.tm_mday = 1;
    tm.tm_year = 70;
    tm.tm_isdst = -1;
    char buffer[256];
    const size_t n = std::strftime(buffer, sizeof buffer, pattern.constData(), &tm);
    // A result that does not fit the buffer makes strftime return 0, which gives an empty array
    // here.
    return QByteArray(buffer, qsizetype(n));
}

QLocale timeLocale()
{
    QString name = QString::fromLatin1(std::setlocale(LC_TIME, nullptr));
    // left() with -1 keeps the whole name, so either mark may be missing: "de_DE.UTF-8" and
    // "sr_RS@latin" become "de_DE" and "sr_RS".
    name = name.left(name.indexOf(u'.')).left(name.indexOf(u'@'));
    return QLocale(name);
}

QByteArray toAnsi(const QString& text, int maxBytes)
{
    QByteArray out;
    std::mbstate_t state{};
    char buffer[MB_LEN_MAX];
    for (char32_t ch : text.toUcs4()) {
        size_t n = std::wcrtomb(buffer, wchar_t(ch), &state);
        if (n == size_t(-1)) {
            // After a failed conversion the state is unspecified, so it starts afresh for the next
            // character.
            state = std::mbstate_t{};
            buffer[0] = '?';
            n = 1;
        }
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
        // An invalid or cut-off sequence costs one byte and gives one replacement character;
        // decoding resumes at the next byte.
        if (n == size_t(-1) || n == size_t(-2)) {
            state = std::mbstate_t{};
            out += QChar(QChar::ReplacementCharacter);
            n = 1;
        } else if (n == 0) {
            out += QChar(u'\0');
            // mbrtowc returns 0 for a NUL; without the 1 the loop would never advance.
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

} // namespace platform::localetime
