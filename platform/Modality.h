#pragma once
// Disabling the program's other windows while a modal window or box is open.

#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform {

// Disables every visible and enabled top-level window but `except`; a hidden window is
// left alone. Enables exactly those windows again when destroyed.
class WindowDisabler {
public:
    explicit WindowDisabler(const QWidget* except);
    ~WindowDisabler();
    WindowDisabler(const WindowDisabler&) = delete;
    WindowDisabler& operator=(const WindowDisabler&) = delete;

private:
    QList<QPointer<QWidget>> m_disabled;
};

} // namespace platform
