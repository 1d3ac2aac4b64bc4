#pragma once
// The time formatter and the 8-bit text the scheduler compares.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTime>

namespace platform {

class TimeFormatter {
public:
    // The time of day in the user's long time format (the locale's time
    // format): hours, minutes and seconds with their separators and, where the
    // format has one, the AM/PM designator. Never a date, never a time zone.
    static QString format(const QTime& time);

    // The strftime pattern in force.
    static QByteArray pattern();
    // Re-reads the locale's format; called when the regional settings change.
    static void reload();
    // Forces a strftime pattern (tests); a null QByteArray returns to the locale's.
    static void setPatternForTest(const QByteArray& pattern);

    // How the time picker shows the time: a QDateTimeEdit display format and the locale
    // whose AM/PM texts it draws, chosen so that the picker reads exactly as format().
    struct PickerFormat {
        QString displayFormat;
        QLocale locale;
        // False where the picker cannot write the time as format() does (hours padded
        // with a blank, other digits, a date): it then shows plain "HH:mm:ss".
        bool sameAsClock = true;
    };
    static PickerFormat pickerFormat();
};

// The text in the system's 8-bit character set (the locale's), at most maxBytes long.
// A character the set lacks becomes '?'; the cut never splits a character.
QByteArray toAnsi(const QString& text, int maxBytes);
QString fromAnsi(const QByteArray& bytes);

} // namespace platform
