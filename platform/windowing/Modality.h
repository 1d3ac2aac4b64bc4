#pragma once
// Disabling the program's other windows while a modal window or box is open.

#include <QList>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace platform {

// Disables every visible and enabled top-level window but `except`; a hidden window is
// left alone. Enables exactly those windows again when destroyed.
//
// A window disabled this way refuses input but keeps its look and, once enabled again,
// its focused control (disabling a window takes the focus off its controls). While
// `except` is the innermost modal window, whatever brings one of the program's windows to
// the front (a click on a disabled window, its task-bar button, the tray) brings it back
// too, also when the window manager minimized it.
class WindowDisabler {
public:
    explicit WindowDisabler(QWidget* except);
    ~WindowDisabler();
    WindowDisabler(const WindowDisabler&) = delete;
    WindowDisabler& operator=(const WindowDisabler&) = delete;

private:
    struct Disabled {
        QPointer<QWidget> window;
        QPalette palette;
        bool ownPalette;
        QPointer<QWidget> focus;
    };
    QList<Disabled> m_disabled;
    QPointer<QWidget> m_modal;
};

// The innermost modal window still shown, if any.
QWidget* innermostModal();

// True when the widget is disabled only because a modal window disabled its window: it
// is then drawn as an enabled one.
bool disabledByModal(const QWidget* widget);

} // namespace platform
