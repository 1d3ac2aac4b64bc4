#pragma once
// The notification-area icon: a hint, a picture, a pop-up menu and a click event.
// It lives in whichever notification area the desktop has: a panel hosting icons over
// D-Bus (StatusNotifierItem) when one is on the session bus, else an XEmbed tray; a
// panel of either kind that comes up, or back, later is used from then on.

#include <QIcon>
#include <QObject>
#include <QString>
#include <optional>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;

namespace platform {

class StatusNotifierItem;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* owner);
    // Takes the icon out of the notification area.
    ~TrayIcon() override;

    // The tooltip, always shown as plain text; a new hint takes effect at once.
    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    void setIcon(const QIcon& icon);
    // The right button opens this menu at the pointer (not owned).
    void setPopupMenu(QMenu* menu);

    // Whether the program wants the icon shown. While it does, the icon is put into the
    // notification area whenever one appears (again).
    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    // Whether the desktop has a notification area to show the icon in right now.
    static bool available();
    // Lets a test decide availability (nothing: ask the desktop again).
    static void setAvailableForTest(std::optional<bool> available);

signals:
    // A left click on the icon; a double click raises it once as well.
    void click();

private slots:
    void watcherAppeared();

private:
    void watchBus();
    void watcherGone();
    // Puts the icon where it can be seen now, or nowhere when it is not wanted.
    void place();

    QSystemTrayIcon* m_icon = nullptr;
    StatusNotifierItem* m_item = nullptr;
    QDBusServiceWatcher* m_busWatch = nullptr;
    QIcon m_picture;
    QMenu* m_menu = nullptr;
    QString m_hint;
    bool m_visible = false;
    // A watcher is on the bus and has a panel to show items.
    bool m_watcherUp = false;
    // Qt made its tray icon one over D-Bus (it does when a watcher was there as the icon
    // was made, and sticks to it): it can then be shown in no XEmbed tray.
    bool m_qtOverBus = false;
};

} // namespace platform
