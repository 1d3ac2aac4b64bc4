#pragma once
// The notification-area icon for panels that host icons over D-Bus (the
// StatusNotifierItem protocol of KDE Plasma, GNOME's AppIndicator extension and most
// panels), with its menu exported as com.canonical.dbusmenu.
//
// Qt has one of its own, but it decides once, when the first tray icon is made, whether
// the desktop has such a panel: a panel that comes up later is never used. This item is
// registered whenever a watcher is (again) on the bus.

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <QMenu>

namespace platform {

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

    // `name` is the item's Id and Title, which panels show where the icon is not.
    StatusNotifierItem(const QDBusConnection& connection, const QString& name, QObject* parent);
    ~StatusNotifierItem() override;

    QString name() const { return m_name; }
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& text);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);
    QMenu* menu() const { return m_menu; }
    void setMenu(QMenu* menu) { m_menu = menu; }

    // Puts the item on the bus and registers it with the watcher there, or takes it off.
    // Registering again (a new watcher) is fine.
    void setRegistered(bool registered);
    bool registered() const { return m_registered; }
    QString serviceName() const { return m_service; }

signals:
    // The panel's primary action (a left click on the icon).
    void activated();
    // The watcher refused the item or did not answer.
    void registrationFailed();

private:
    friend class StatusNotifierItemAdaptor;
    friend class DBusMenuAdaptor;
    void popupMenu(const QPoint& at);

    QDBusConnection m_connection;
    QString m_name;
    QString m_service;
    QString m_toolTip;
    QIcon m_icon;
    QPointer<QMenu> m_menu;
    QObject* m_itemObject = nullptr;
    QObject* m_menuObject = nullptr;
    class StatusNotifierItemAdaptor* m_itemAdaptor = nullptr;
    bool m_registered = false;
};

} // namespace platform
