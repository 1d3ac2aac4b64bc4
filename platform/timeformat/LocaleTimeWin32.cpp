// The user's regional settings (the long time format and the AM/PM texts) and the ANSI
// code page. Windows writes its format as a picture ("h:mm:ss tt"); it is turned into
// the strftime pattern the rest of the program reads, and written out here.

#include "platform/timeformat/LocaleTime.h"
#include "platform/timeformat/TimePicture.h"

#include <climits>

#include <windows.h>

namespace platform::localetime {

namespace {

QString localeInfo(LCTYPE type)
{
    wchar_t buffer[128];
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, int(std::size(buffer)));
    return n > 0 ? QString::fromWCharArray(buffer, n - 1) : QString();
}

QByteArray number(int value, bool padded)
{
    QByteArray text = QByteArray::number(value);
    return padded && text.size() < 2 ? '0' + text : text;
}

} // namespace

QByteArray timePattern()
{
    const QString picture = localeInfo(LOCALE_STIMEFORMAT);
    return toAnsi(patternOfTimePicture(picture.isEmpty() ? QStringLiteral("HH:mm:ss") : picture), INT_MAX);
}

QByteArray twelveHourPattern()
{
    return "%I:%M:%S %p";
}

QByteArray format(const QByteArray& pattern, const QTime& time)
{
    QByteArray out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        bool padded = true;
        char c = pattern[++i];
        for (; i + 1 < pattern.size() && (c == '-' || c == '0' || c == '^' || c == '#' || c == 'E' || c == 'O');
             c = pattern[++i]) {
            if (c == '-')
                padded = false;
        }
        const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        switch (c) {
        case 'H': out += number(time.hour(), padded); break;
        case 'I': out += number(hour12, padded); break;
        case 'k': out += QByteArray::number(time.hour()).rightJustified(2, ' '); break;
        case 'l': out += QByteArray::number(hour12).rightJustified(2, ' '); break;
        case 'M': out += number(time.minute(), padded); break;
        case 'S': out += number(time.second(), padded); break;
        case 'p': out += toAnsi(localeInfo(time.hour() < 12 ? LOCALE_S1159 : LOCALE_S2359), INT_MAX); break;
        case 'P': out += toAnsi(localeInfo(time.hour() < 12 ? LOCALE_S1159 : LOCALE_S2359).toLower(), INT_MAX); break;
        case 'T': out += format("%H:%M:%S", time); break;
        case 'R': out += format("%H:%M", time); break;
        case 'r': out += format(twelveHourPattern(), time); break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '%': out += '%'; break;
        case 'Z': case 'z': break; // a time of day alone has no zone
        default: out += '%'; out += c; break;
        }
    }
    return out;
}

QLocale timeLocale()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0)
        return QLocale::c();
    return QLocale(QString::fromWCharArray(name).replace(u'-', u'_'));
}

// One character at a time, so that the cut never splits one and a character the code
// page lacks becomes '?' (no best-fit look-alikes).
QByteArray toAnsi(const QString& text, int maxBytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        char buffer[8];
        BOOL lossy = FALSE;
        int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWCH>(text.constData() + i),
                                    int(length), buffer, int(sizeof buffer), nullptr, &lossy);
        if (n <= 0 || lossy) {
            buffer[0] = '?';
            n = 1;
        }
        if (out.size() + n > maxBytes)
            break;
        out.append(buffer, n);
        i += length;
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    std::wstring wide(size_t(qMax(n, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), wide.data(), n);
    return QString::fromStdWString(wide);
}

} // namespace platform::localetime
