#include "Timer.h"

#include "platform/clock/Clock.h"

namespace platform {

namespace {
// How long after the clock's boundary an aligned tick is due: enough that the time of
// day read in the tick is past it even when the timer comes a little early.
constexpr int kAfterBoundaryMs = 5;
} // namespace

Timer::Timer(QObject* owner, int intervalMs, bool enabled) : QObject(owner), m_interval(intervalMs)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &Timer::elapsed);
    setEnabled(enabled);
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_timer.isActive())
        return; // enabling a running timer does not restart its period
    if (!enabled)
        m_timer.stop();
    else if (m_aligned)
        m_timer.start(msToNextAlignedTick());
    else
        m_timer.start(m_interval);
}

void Timer::setClockAligned(bool aligned)
{
    m_aligned = aligned;
    // Aligned, every period is measured anew from the clock and must come when due.
    m_timer.setSingleShot(aligned);
    m_timer.setTimerType(aligned ? Qt::PreciseTimer : Qt::CoarseTimer);
    if (m_timer.isActive())
        m_timer.start(aligned ? msToNextAlignedTick() : m_interval);
}

int Timer::msToNextAlignedTick() const
{
    if (m_interval <= 0)
        return 0;
    const int sinceBoundary = (Clock::current().time().msecsSinceStartOfDay() - kAfterBoundaryMs) % m_interval;
    return m_interval - (sinceBoundary + m_interval) % m_interval; // 1 .. interval
}

void Timer::elapsed()
{
    // Re-armed before the tick, as a periodic timer is: a handler may stop it, and one
    // that runs a nested event loop still gets the ticks after this one.
    if (m_aligned)
        m_timer.start(msToNextAlignedTick());
    emit tick();
}

} // namespace platform
