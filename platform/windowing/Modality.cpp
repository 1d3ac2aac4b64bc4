#include "Modality.h"

#include "platform/windowing/WindowSystem.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace platform {

namespace {

QList<QPointer<QWidget>> g_modals;     // innermost last
QList<QPointer<QWidget>> g_blocked;    // windows disabled by a modal window

// The modal windows back in front, the innermost on top (a window manager minimizes a
// box's owner with it): un-minimized, raised and, when `activate`, the innermost given
// activation.
void bringBack(QWidget* modal, bool activate)
{
    for (const QPointer<QWidget>& outer : std::as_const(g_modals)) {
        if (!outer || !outer->isVisible())
            continue;
        bringToCurrentDesktop(outer);
        if (outer->windowState() & Qt::WindowMinimized)
            outer->setWindowState(outer->windowState() & ~Qt::WindowMinimized);
        outer->raise();
    }
    bringToCurrentDesktop(modal);
    if (modal->windowState() & Qt::WindowMinimized)
        modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
    modal->raise();
    if (activate)
        activateForUser(modal);
}

// Whether the innermost modal window should come back now that `window` was brought to
// the front or clicked, and with activation; queued, so it comes after the event.
void keepModalInFront(QWidget* window)
{
    if (g_modals.isEmpty() || !window)
        return;
    QWidget* modal = g_modals.last();
    if (!modal || !modal->isVisible() || window == modal || modal->isAncestorOf(window))
        return;
    // A modal window kept above the innermost one (About above the overlay) may keep the
    // focus a window manager gives it: taken back, the two would trade the focus for ever
    // under managers that hand an owner's focus on to the window it owns.
    if (g_modals.contains(window))
        return;
    const bool refused = !window->isEnabled();
    // A window the modal one does not block (the main window brought back from the
    // tray) stays usable; the modal window only comes back out of minimized.
    if (!refused && !(modal->windowState() & Qt::WindowMinimized))
        return;
    QTimer::singleShot(0, modal, [modal = QPointer<QWidget>(modal), refused] {
        if (modal && modal->isVisible())
            bringBack(modal, refused);
    });
}

class ModalKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::WindowActivate && type != QEvent::MouseButtonPress)
            return false;
        if (auto* widget = qobject_cast<QWidget*>(watched))
            keepModalInFront(widget->window());
        return false;
    }
};

QWidget* widgetOf(QWindow* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

void watchActivation()
{
    static bool installed = false;
    if (!installed && qApp) {
        installed = true;
        qApp->installEventFilter(new ModalKeeper(qApp));
        // A disabled window gets no activation event when the window manager gives it
        // the focus, and some window managers minimize a box whatever it asks for: the
        // focus moving to any of the program's windows brings the modal one back too.
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
                         [](QWindow* window) { keepModalInFront(widgetOf(window)); });
    }
}

} // namespace

WindowDisabler::WindowDisabler(QWidget* except) : m_modal(except)
{
    watchActivation();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible() || !w->isEnabled())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        Disabled entry{w, w->palette(), w->testAttribute(Qt::WA_SetPalette), w->focusWidget()};
        // Only input is refused: the disabled colours are the window's usual ones.
        QPalette same = entry.palette;
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            same.setBrush(QPalette::Disabled, r, entry.palette.brush(QPalette::Inactive, r));
        }
        g_blocked.append(w);
        w->setPalette(same);
        w->setEnabled(false);
        m_disabled.append(entry);
    }
    g_modals.append(except);
}

WindowDisabler::~WindowDisabler()
{
    g_modals.removeOne(m_modal);
    g_modals.removeAll(nullptr);
    for (const Disabled& entry : std::as_const(m_disabled)) {
        g_blocked.removeOne(entry.window);
        if (!entry.window)
            continue;
        entry.window->setEnabled(true);
        if (entry.ownPalette)
            entry.window->setPalette(entry.palette);
        else
            entry.window->setPalette(QPalette());
        // Without this a window that was active all along would take no keys at all.
        if (entry.focus && !entry.window->focusWidget() && entry.focus->isEnabled())
            entry.focus->setFocus(Qt::OtherFocusReason);
    }
    g_blocked.removeAll(nullptr);
}

QWidget* innermostModal()
{
    for (auto it = g_modals.crbegin(); it != g_modals.crend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    return nullptr;
}

bool disabledByModal(const QWidget* widget)
{
    if (!widget || widget->isEnabled())
        return false;
    QWidget* window = widget->window();
    return g_blocked.contains(window) && widget->isEnabledTo(window);
}

} // namespace platform
