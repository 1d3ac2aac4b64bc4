#pragma once
// The time formatter and the 8-bit text the scheduler compares.

#include <QByteArray>
#include <QString>
#include <QTime>

namespace platform {

class TimeFormatter {
public:
    // The time of day in the user's long time format (the locale's LC_TIME time
    // format): hours, minutes and seconds with their separators and, where the
    // format has one, the AM/PM designator. Never a date, never a time zone.
    static QString format(const QTime& time);

    // The strftime pattern in force.
    static QByteArray pattern();
    // Re-reads the locale's format; called when the regional settings change.
    static void reload();
    // Forces a strftime pattern (tests); a null QByteArray returns to the locale's.
    static void setPatternForTest(const QByteArray& pattern);

    // A QDateTimeEdit display format that shows the same fields as pattern().
    static QString pickerDisplayFormat();
};

// The text in the system's 8-bit character set (the locale's), at most maxBytes long.
// A character the set lacks becomes '?'; the cut never splits a character.
QByteArray toAnsi(const QString& text, int maxBytes);
QString fromAnsi(const QByteArray& bytes);

} // namespace platform
