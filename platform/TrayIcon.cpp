#include "TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>

namespace platform {

namespace {
std::optional<bool> g_availableForTest;
} // namespace

TrayIcon::TrayIcon(QObject* owner) : QObject(owner), m_icon(new QSystemTrayIcon(this))
{
    // Qt reports the first press of a double click as Trigger and the second as
    // DoubleClick: taking Trigger alone gives one click for either.
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    emit click();
            });
}

TrayIcon::~TrayIcon() { m_icon->hide(); }

void TrayIcon::setHint(const QString& hint)
{
    m_hint = hint;
    // Qt guesses whether a tooltip is markup; a hint is text, whatever it holds.
    m_icon->setToolTip(Qt::mightBeRichText(hint) ? Qt::convertFromPlainText(hint, Qt::WhiteSpacePre)
                                                 : hint);
}

void TrayIcon::setIcon(const QIcon& icon) { m_icon->setIcon(icon); }

void TrayIcon::setPopupMenu(QMenu* menu) { m_icon->setContextMenu(menu); }

void TrayIcon::setVisible(bool visible)
{
    m_visible = visible;
    // Qt keeps a shown icon even with no notification area: it embeds the icon when a
    // tray host appears and again when the host is restarted.
    m_icon->setVisible(visible);
}

bool TrayIcon::available()
{
    if (g_availableForTest)
        return *g_availableForTest;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setAvailableForTest(std::optional<bool> available) { g_availableForTest = available; }

} // namespace platform
