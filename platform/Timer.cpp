#include "Timer.h"

namespace platform {

Timer::Timer(QObject* owner, int intervalMs, bool enabled) : QObject(owner)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
    setEnabled(enabled);
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_timer.isActive())
        return; // enabling a running timer does not restart its period
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

} // namespace platform
