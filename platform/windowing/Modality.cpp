#include "Modality.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace platform {

namespace {

QList<QPointer<QWidget>> g_modals;     // innermost last
QList<QPointer<QWidget>> g_blocked;    // windows disabled by a modal window

// The innermost modal window back in front: un-minimized, raised and, when `activate`,
// given activation.
void bringBack(QWidget* modal, bool activate)
{
    if (modal->windowState() & Qt::WindowMinimized)
        modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
    modal->raise();
    if (activate)
        modal->activateWindow();
}

class ModalKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::WindowActivate && type != QEvent::MouseButtonPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || g_modals.isEmpty())
            return false;
        QWidget* modal = g_modals.last();
        QWidget* window = widget->window();
        if (!modal || !modal->isVisible() || window == modal || modal->isAncestorOf(window))
            return false;
        const bool refused = !window->isEnabled();
        // A window the modal one does not block (the main window brought back from the
        // tray) stays usable; the modal window only comes back out of minimized.
        if (!refused && !(modal->windowState() & Qt::WindowMinimized))
            return false;
        QTimer::singleShot(0, modal, [modal = QPointer<QWidget>(modal), refused] {
            if (modal && modal->isVisible())
                bringBack(modal, refused);
        });
        return false;
    }
};

void watchActivation()
{
    static bool installed = false;
    if (!installed && qApp) {
        installed = true;
        qApp->installEventFilter(new ModalKeeper(qApp));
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
        Disabled entry{w, w->palette(), w->testAttribute(Qt::WA_SetPalette)};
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
    }
    g_blocked.removeAll(nullptr);
}

bool disabledByModal(const QWidget* widget)
{
    if (!widget || widget->isEnabled())
        return false;
    QWidget* window = widget->window();
    return g_blocked.contains(window) && widget->isEnabledTo(window);
}

} // namespace platform
