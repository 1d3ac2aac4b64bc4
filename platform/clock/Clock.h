#pragma once
// The current local date and time, to the millisecond; tests put a clock of their own.

#include <QDateTime>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static QDateTime current();
    // Replaces the clock (not owned); nullptr restores the system clock.
    static void setInstance(Clock* clock);
};

// A clock that stands still until it is set or advanced.
class TestClock : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)))
        : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void setTime(const QTime& time) { m_now.setTime(time); }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace platform
