// Windows' time pictures as strftime patterns.

#include "platform/timeformat/TimePicture.h"

namespace platform {

// Walks the picture once, taking quoted text first and then runs of one letter: "h:mm:ss tt"
// becomes "%-I:%M:%S %p".
QString patternOfTimePicture(const QString& picture)
{
    QString out;
    // A percent sign is doubled, or strftime would take it for the start of a conversion.
    auto literal = [&](QChar c) { out += c == u'%' ? QStringLiteral("%%") : QString(c); };
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        // Tested before the opening quote, which would otherwise read the pair as empty quoted
        // text and lose the quote.
        if (c == u'\'' && i + 1 < picture.size() && picture[i + 1] == u'\'') {
            literal(u'\'');
            i += 2;
            continue;
        }
        if (c == u'\'') {
            // Letters in quotes stay text; without a closing quote the text runs to the end of the
            // picture.
            for (++i; i < picture.size(); ++i) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        literal(u'\'');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(picture[i]);
            }
            continue;
        }
        qsizetype run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        // Two or more letters pad alike, so "HHH" gives "%H" as "HH" does.
        const bool padded = run >= 2;
        switch (c.unicode()) {
        case 'h': out += padded ? QStringLiteral("%I") : QStringLiteral("%-I"); break;
        case 'H': out += padded ? QStringLiteral("%H") : QStringLiteral("%-H"); break;
        case 'm': out += padded ? QStringLiteral("%M") : QStringLiteral("%-M"); break;
        case 's': out += padded ? QStringLiteral("%S") : QStringLiteral("%-S"); break;
        case 't': out += QStringLiteral("%p"); break;
        default:
            for (qsizetype k = 0; k < run; ++k)
                literal(c);
        }
        i += run;
    }
    return out;
}

} // namespace platform
