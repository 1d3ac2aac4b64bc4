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
    int interval() const { return m_timer.interval(); }

    // Delivers one tick now, as the period falling due would; a disabled timer has none.
    void tickNow()
    {
        if (enabled())
            emit tick();
    }

signals:
    void tick();

private:
    QTimer m_timer;
};

} // namespace platform
