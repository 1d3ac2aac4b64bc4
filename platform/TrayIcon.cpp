#include "TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace platform {

TrayIcon::TrayIcon(QObject* owner) : QObject(owner), m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit click();
    });
}

TrayIcon::~TrayIcon() { m_icon->hide(); }

void TrayIcon::setHint(const QString& hint)
{
    m_hint = hint;
    m_icon->setToolTip(hint);
}

void TrayIcon::setIcon(const QIcon& icon) { m_icon->setIcon(icon); }

void TrayIcon::setPopupMenu(QMenu* menu) { m_icon->setContextMenu(menu); }

void TrayIcon::setVisible(bool visible)
{
    m_visible = visible;
    m_icon->setVisible(visible);
}

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

} // namespace platform
