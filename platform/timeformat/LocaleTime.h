#pragma once
// What the system says of the user's time format and 8-bit character set
// (LocaleTimeUnix.cpp: the C library's LC_TIME and LC_CTYPE; LocaleTimeWin32.cpp: the
// user's regional settings and the ANSI code page).

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTime>

namespace platform::localetime {

// The user's long time format as a strftime pattern, in the 8-bit character set; read
// anew on every call.
QByteArray timePattern();
// The pattern "%r" (the 12-hour time) stands for; empty where the system has none.
QByteArray twelveHourPattern();
// The time written with a strftime pattern, in the 8-bit character set.
QByteArray format(const QByteArray& pattern, const QTime& time);
// The locale the time is written in, as Qt names it (for its AM/PM texts).
QLocale timeLocale();

QByteArray toAnsi(const QString& text, int maxBytes);
QString fromAnsi(const QByteArray& bytes);

} // namespace platform::localetime
