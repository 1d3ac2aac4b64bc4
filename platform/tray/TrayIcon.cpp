#include "TrayIcon.h"

#include "platform/Application.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>

#ifdef TOCKLY_SNI
#include "platform/tray/StatusNotifierItem.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#endif

namespace platform {

namespace {
std::optional<bool> g_availableForTest;
// Whether a panel hosting icons over D-Bus is there (kept by the icon that watches).
bool g_watcherUp = false;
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
    // After start-up: the session bus is not needed to show the first window.
    QTimer::singleShot(0, this, &TrayIcon::watchBus);
}

TrayIcon::~TrayIcon()
{
    m_visible = false;
    place();
    g_watcherUp = false;
}

void TrayIcon::setHint(const QString& hint)
{
    m_hint = hint;
    // Qt guesses whether a tooltip is markup; a hint is text, whatever it holds.
    m_icon->setToolTip(Qt::mightBeRichText(hint) ? Qt::convertFromPlainText(hint, Qt::WhiteSpacePre)
                                                 : hint);
#ifdef TOCKLY_SNI
    if (m_item)
        m_item->setToolTip(hint);
#endif
}

void TrayIcon::setIcon(const QIcon& icon)
{
    m_picture = icon;
    m_icon->setIcon(icon);
#ifdef TOCKLY_SNI
    if (m_item)
        m_item->setIcon(icon);
#endif
}

void TrayIcon::setPopupMenu(QMenu* menu)
{
    m_menu = menu;
    m_icon->setContextMenu(menu);
#ifdef TOCKLY_SNI
    if (m_item)
        m_item->setMenu(menu);
#endif
}

void TrayIcon::setVisible(bool visible)
{
    m_visible = visible;
    place();
}

void TrayIcon::place()
{
    const bool overBus = m_item && m_watcherUp;
#ifdef TOCKLY_SNI
    if (m_item)
        m_item->setRegistered(m_visible && overBus);
#endif
    // Qt keeps a shown icon even with no notification area: it embeds the icon when a
    // tray host appears and again when the host is restarted. That watch is made for X11
    // alone; elsewhere, with no notification area, showing Qt's icon only earns a warning.
    const bool qtWatches = QGuiApplication::platformName() == QLatin1String("xcb");
    m_icon->setVisible(m_visible && !overBus && !m_qtOverBus &&
                       (qtWatches || QSystemTrayIcon::isSystemTrayAvailable()));
}

bool TrayIcon::available()
{
    if (g_availableForTest)
        return *g_availableForTest;
    return g_watcherUp || QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setAvailableForTest(std::optional<bool> available) { g_availableForTest = available; }

#ifdef TOCKLY_SNI

namespace {

// A session bus to talk to, without starting one: with no address libdbus would launch
// a bus of its own for the display.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

} // namespace

void TrayIcon::watchBus()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || !sessionBusKnown())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_item = new StatusNotifierItem(bus, Application::title(), this);
    m_item->setToolTip(m_hint);
    m_item->setIcon(m_picture);
    m_item->setMenu(m_menu);
    connect(m_item, &StatusNotifierItem::activated, this, &TrayIcon::click);
    connect(m_item, &StatusNotifierItem::registrationFailed, this, &TrayIcon::watcherGone);

    // The watcher belongs to the panel: it may come after us, go, and come back.
    m_busWatch = new QDBusServiceWatcher(StatusNotifierItem::kWatcherService, bus,
                                         QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_busWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty())
                    watcherGone();
                else
                    watcherAppeared();
            });
    bus.connect(StatusNotifierItem::kWatcherService, StatusNotifierItem::kWatcherPath,
                StatusNotifierItem::kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
                this, SLOT(watcherAppeared()));
    if (bus.interface()->isServiceRegistered(StatusNotifierItem::kWatcherService)) {
        m_qtOverBus = true;
        watcherAppeared();
    }
}

void TrayIcon::watcherAppeared()
{
    // Only a watcher with a panel behind it shows items.
    QDBusMessage get = QDBusMessage::createMethodCall(
        StatusNotifierItem::kWatcherService, StatusNotifierItem::kWatcherPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << StatusNotifierItem::kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        const bool up = !reply.isError() && reply.value().variant().toBool();
        if (up == m_watcherUp && !up)
            return;
        m_watcherUp = up;
        g_watcherUp = up;
        // Registered anew also when it was up: a restarted watcher knows no items.
        place();
    });
}

void TrayIcon::watcherGone()
{
    m_watcherUp = false;
    g_watcherUp = false;
    place();
}

#else

void TrayIcon::watchBus() {}
void TrayIcon::watcherAppeared() {}
void TrayIcon::watcherGone() {}

#endif

} // namespace platform
