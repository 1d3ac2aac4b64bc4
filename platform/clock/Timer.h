#pragma once
// A periodic timer component: an interval, an enabled flag and a tick.

#include <QObject>
#include <QTimer>

namespace platform {

class Timer : public QObject {
    Q_OBJECT
public:
    Timer(QObject* owner, int intervalMs, bool enabled);

    bool enabled() const { return m_timer.isActive(); }
    // Enabling a stopped timer starts its period; a disabled timer delivers no tick.
    void setEnabled(bool enabled);
    int interval() const { return m_interval; }

    // Ticks fall a few milliseconds after each whole multiple of the interval on the
    // clock (every half second of the time of day for 500 ms) instead of counting from
    // the moment of enabling, so that a check of the time of day sees each new second
    // at its start. The phase is taken from the clock again for every tick.
    void setClockAligned(bool aligned);
    // Milliseconds to the next tick; -1 when disabled.
    int remainingTime() const { return m_timer.remainingTime(); }

    // Delivers one tick now, as the period falling due would; a disabled timer has none.
    void tickNow()
    {
        if (enabled())
            emit tick();
    }

signals:
    void tick();

private:
    void elapsed();
    int msToNextAlignedTick() const;

    QTimer m_timer;
    int m_interval;
    bool m_aligned = false;
};

} // namespace platform
