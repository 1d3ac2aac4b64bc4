#pragma once
// Drives the main window's one-second check from a test clock: pick a time in the
// picker, set the clock, run one check, see whether a reminder came up.

#include "BoxWatcher.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/clock/Clock.h"
#include "platform/timeformat/TimeFormat.h"

#include <QDateTimeEdit>

class ClockDriver {
public:
    platform::TestClock m_clock;

    void install()
    {
        platform::Clock::setInstance(&m_clock);
        m_clock.set(QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0)));
    }
    static void uninstall() { platform::Clock::setInstance(nullptr); }
    // The forms gone, the machine's own time format and clock back.
    static void tearDown()
    {
        app::destroyForms();
        platform::TimeFormatter::setPatternForTest({});
        uninstall();
    }

    static void pick(const QTime& time)
    {
        Form1->DateTimePicker1->setDateTime(QDateTime(QDate(2026, 1, 1), time));
    }
    // One check at the given time of day; true when it handed over to the overlay.
    bool tickAt(const QTime& time)
    {
        m_clock.setTime(time);
        BoxWatcher watcher;
        Form1->Timer1->tickNow();
        return !watcher.seen.isEmpty();
    }
};
