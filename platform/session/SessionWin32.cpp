// Windows: the session ends with WM_ENDSESSION to every top-level window. The program has
// already agreed (it answers WM_QUERYENDSESSION with Qt's default, yes) and ends at once.

#include "platform/session/Session.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>

#include <windows.h>

namespace platform {

namespace {

class SessionEndFilter : public QObject, public QAbstractNativeEventFilter {
public:
    SessionEndFilter(QObject* parent, std::function<void()> end) : QObject(parent), m_end(std::move(end))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SessionEndFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam)
            m_end();
        return false;
    }

private:
    std::function<void()> m_end;
};

} // namespace

void watchSessionEnd(QObject* parent, std::function<void()> end)
{
    new SessionEndFilter(parent, std::move(end));
}

} // namespace platform
