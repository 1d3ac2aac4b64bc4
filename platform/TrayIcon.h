#pragma once
// The notification-area icon: a hint, a picture, a pop-up menu and a click event.

#include <QIcon>
#include <QObject>
#include <QString>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace platform {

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

private:
    QSystemTrayIcon* m_icon = nullptr;
    QString m_hint;
    bool m_visible = false;
};

} // namespace platform
