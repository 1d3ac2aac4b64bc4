#pragma once
// The notification-area icon: a hint, a picture, a pop-up menu and a click event.

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace platform {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* owner);
    ~TrayIcon() override;

    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    void setIcon(const QIcon& icon);
    void setPopupMenu(QMenu* menu);

    // Whether the program wants the icon shown (whether or not a tray host exists).
    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    // Whether the desktop has a notification area to show the icon in.
    static bool available();

signals:
    // A left click on the icon (a double click raises it once as well).
    void click();

private:
    QSystemTrayIcon* m_icon = nullptr;
    QString m_hint;
    bool m_visible = false;
};

} // namespace platform
