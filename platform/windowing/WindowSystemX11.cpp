#include "platform/windowing/WindowSystemOverride.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <optional>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name)
{
    static QHash<QByteArray, xcb_atom_t> cache;
    const QByteArray key(name);
    if (auto it = cache.constFind(key); it != cache.cend())
        return *it;
    xcb_atom_t result = XCB_ATOM_NONE;
    xcb_connection_t* c = connection();
    if (!c)
        return result;
    if (auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, key.size(), name), nullptr)) {
        result = reply->atom;
        std::free(reply);
    }
    cache.insert(key, result);
    return result;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The 32-bit items of a window property.
QList<quint32> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    QList<quint32> items;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr);
    if (!reply)
        return items;
    if (reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        items = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, quint32 d0, quint32 d1)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[3] = 1; // a normal application
    xcb_send_event(c, 0, rootWindow(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// The Motif window-manager hints, the only way to name the operations a window manager
// offers: flags, functions, decorations, input mode, status.
enum : quint32 {
    MotifFunctions = 1,
    MotifDecorations = 2,
    MotifMove = 4,
    MotifMinimize = 8,
    MotifClose = 32,
};

QHash<xcb_window_t, quint32> g_functions; // window -> the Motif functions it keeps
QHash<xcb_window_t, QList<xcb_atom_t>> g_states; // window -> the states it keeps

void writeFunctions(xcb_connection_t* c, xcb_window_t window, quint32 functions)
{
    const xcb_atom_t hints = atom("_MOTIF_WM_HINTS");
    const quint32 wanted[5] = {MotifFunctions | MotifDecorations, functions, 0, 0, 0};
    const QList<quint32> now = property(c, window, hints, hints);
    if (now.size() >= 3 && now[0] == wanted[0] && now[1] == wanted[1] && now[2] == wanted[2])
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, hints, hints, 32, 5, wanted);
    xcb_flush(c);
}

QWindow* topLevelWindow(xcb_window_t id)
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->winId() == id)
            return window;
    return nullptr;
}

// A Wayland compositor may ignore a request to activate a window it holds out of view
// (sway: one in its scratchpad or on another workspace). Mapped anew, the window comes up
// as a new window does, on the user's workspace and active. Not more than once a second:
// the focus passing to another window while this one is unmapped must not start it over.
void remapOnWayland(QWidget* window)
{
    static QElapsedTimer last;
    if (window->isVisible() && !window->isActiveWindow() && (!last.isValid() || last.elapsed() > 1000)) {
        last.start();
        window->setProperty(kMappingAnew, true);
        window->hide();
        window->show();
        window->setProperty(kMappingAnew, false);
    }
    window->activateWindow();
}

// Where the window's client area really is, in device pixels; nullopt when the server
// can't tell.
std::optional<QPoint> realPosition(xcb_connection_t* c, xcb_window_t id)
{
    auto* reply = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, rootWindow(c), 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint real(reply->dst_x, reply->dst_y);
    std::free(reply);
    return real;
}

// The X server counts device pixels, Qt's positions count the device-independent ones
// of the window's screen, whose corner is in device pixels.
QPoint toQtPosition(const QWindow* window, QPoint real)
{
    const qreal ratio = window->devicePixelRatio();
    const QPoint corner = window->screen() ? window->screen()->geometry().topLeft() : QPoint();
    return corner + (QPointF(real - corner) / ratio).toPoint();
}

// Where the window really is, and where Qt believes it to be, made the same.
void syncPosition(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window->isVisible())
        return;
    const std::optional<QPoint> real = realPosition(c, window->winId());
    if (!real)
        return;
    // A difference of less than one unit is only rounding.
    const qreal ratio = window->devicePixelRatio();
    const QPoint corner = window->screen() ? window->screen()->geometry().topLeft() : QPoint();
    const QPointF believed = corner + QPointF(window->position() - corner) * ratio;
    if (qAbs(believed.x() - real->x()) < ratio && qAbs(believed.y() - real->y()) < ratio)
        return;
    // Told the way a window manager tells a client of a move of its frame, a synthetic
    // ConfigureNotify in root coordinates: Qt takes the place in and nothing moves. (Asked
    // of the window manager instead, the place would stick where a manager had the window
    // only for a moment: fluxbox maps it one title bar low, then lifts it.)
    auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window->winId()), nullptr);
    if (!size)
        return;
    xcb_configure_notify_event_t told{};
    told.response_type = XCB_CONFIGURE_NOTIFY;
    told.event = told.window = xcb_window_t(window->winId());
    told.x = qint16(real->x());
    told.y = qint16(real->y());
    told.width = size->width;
    told.height = size->height;
    std::free(size);
    xcb_send_event(c, 0, told.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&told));
    xcb_flush(c);
}

// The states a window keeps, added again when a window manager dropped them.
void keepStates(xcb_connection_t* c, xcb_window_t id)
{
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const QList<quint32> now = property(c, id, state, XCB_ATOM_ATOM);
    for (const xcb_atom_t kept : g_states.value(id)) {
        if (!now.contains(kept))
            sendToRoot(c, id, state, 1 /* add */, kept);
    }
    xcb_flush(c);
}

// Adds states to a window about to be shown. Qt adds its own to what the property holds
// when it maps the window.
void addStates(QWidget* window, const QList<xcb_atom_t>& added)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const xcb_window_t id = window->winId();
    QList<xcb_atom_t>& kept = g_states[id];
    const xcb_atom_t state = atom("_NET_WM_STATE");
    QList<quint32> states = property(c, id, state, XCB_ATOM_ATOM);
    const qsizetype before = states.size();
    for (const xcb_atom_t one : added) {
        if (!kept.contains(one))
            kept.append(one);
        if (!states.contains(one))
            states.append(one);
    }
    if (states.size() != before) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, states.size(),
                            states.constData());
        xcb_flush(c);
    }
}

class Watch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            const xcb_window_t id = map->window;
            if (QWindow* window = topLevelWindow(id)) {
                // After Qt has taken in the events that came with the mapping.
                QTimer::singleShot(0, window, [w = QPointer<QWindow>(window)] {
                    if (!w)
                        return;
                    syncPosition(w);
                    for (QWidget* widget : QApplication::topLevelWidgets())
                        if (widget->windowHandle() == w)
                            QCoreApplication::postEvent(widget, new QEvent(framedEventType()));
                });
                // A window manager still busy with the window may move it between the
                // look above and Qt reading what it was told: looked at again a few times
                // while the window manager settles.
                for (const int ms : {150, 600, 2000})
                    QTimer::singleShot(ms, window, [w = QPointer<QWindow>(window)] {
                        if (w)
                            syncPosition(w);
                    });
                if (g_states.contains(id))
                    keepStates(connection(), id);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->atom == atom("_MOTIF_WM_HINTS") && g_functions.contains(change->window))
                writeFunctions(connection(), change->window, g_functions.value(change->window));
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            g_functions.remove(gone->window);
            g_states.remove(gone->window);
            break;
        }
        default:
            break;
        }
        return false;
    }
};

} // namespace

void setWindowFunctions(QWidget* window, int functions)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    quint32 motif = 0;
    if (functions & FunctionMove)
        motif |= MotifMove;
    if (functions & FunctionClose)
        motif |= MotifClose;
    if (functions & FunctionMinimize)
        motif |= MotifMinimize;
    const xcb_window_t id = window->winId();
    g_functions.insert(id, motif);
    writeFunctions(c, id, motif);
}

void setSkipTaskbar(QWidget* window)
{
    addStates(window, {atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")});
}

void setOwner(QWidget* window, QWidget* owner)
{
    window->winId();
    QWindow* ownerHandle = nullptr;
    if (owner) {
        owner->winId();
        ownerHandle = owner->windowHandle();
    }
    window->windowHandle()->setTransientParent(ownerHandle);
    xcb_connection_t* c = connection();
    if (!c || !window->isVisible())
        return;
    const xcb_window_t id = window->winId();
    if (ownerHandle) {
        const xcb_window_t ownerId = ownerHandle->winId();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                            32, 1, &ownerId);
    } else {
        xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

void setModalState(QWidget* window) { addStates(window, {atom("_NET_WM_STATE_MODAL")}); }

void bringToCurrentDesktop(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const QList<quint32> current = property(c, rootWindow(c), atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const auto id = xcb_window_t(window->winId());
    const QList<quint32> own = property(c, id, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    constexpr quint32 everyDesktop = 0xFFFFFFFF;
    if (current.isEmpty() || own.isEmpty() || own[0] == current[0] || own[0] == everyDesktop)
        return;
    sendToRoot(c, id, atom("_NET_WM_DESKTOP"), current[0], 1);
    xcb_flush(c);
}

void activateForUser(QWidget* window)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        remapOnWayland(window);
        return;
    }
    window->activateWindow();
    xcb_connection_t* c = connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = xcb_window_t(window->winId());
    // Source 2: a request that stands for the user's own action, as a pager's does.
    sendToRoot(c, id, atom("_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME);
    xcb_flush(c);
}

QMargins expectedFrameMargins(QWidget* window)
{
    static std::optional<QMargins> known;
    if (known)
        return *known;
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    known = QMargins();
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    if (!property(c, rootWindow(c), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM).contains(request))
        return *known;
    const xcb_window_t id = window->winId();
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    sendToRoot(c, id, request, 0, 0);
    xcb_flush(c);
    // The window manager answers at once; one that does not is not waited for again.
    const QDeadlineTimer deadline(200);
    while (!deadline.hasExpired()) {
        const QList<quint32> e = property(c, id, extents, XCB_ATOM_CARDINAL);
        if (e.size() == 4) {
            known = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
            break;
        }
        QThread::msleep(2);
    }
    return *known;
}

QMargins frameExtents(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return {};
    const auto id = xcb_window_t(window->winId());
    const QList<quint32> e = property(c, id, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (e.size() == 4)
        return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
    // A window manager that does not state its frame (i3): the window it put the client
    // in, the one right under the root, is the frame.
    const xcb_window_t root = rootWindow(c);
    xcb_window_t frame = id;
    for (int depth = 0; depth < 8; ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        if (!tree)
            return {};
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        frame = parent;
    }
    if (frame == id)
        return {};
    auto* outer = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
    auto* inner = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, frame, 0, 0), nullptr);
    QMargins margins;
    if (outer && inner && at)
        margins = QMargins(at->dst_x, at->dst_y, outer->width - inner->width - at->dst_x,
                           outer->height - inner->height - at->dst_y);
    std::free(outer);
    std::free(inner);
    std::free(at);
    const bool sane = margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
    return sane ? margins : QMargins();
}

QRect geometryOnScreen(QWidget* window)
{
    xcb_connection_t* c = connection();
    QWindow* handle = window->windowHandle();
    if (!c || !handle || !window->isVisible())
        return window->geometry();
    const std::optional<QPoint> real = realPosition(c, xcb_window_t(window->winId()));
    return real ? QRect(toQtPosition(handle, *real), window->size()) : window->geometry();
}

QRect outerGeometryOnScreen(QWidget* window) { return geometryOnScreen(window).marginsAdded(frameExtents(window)); }

bool leftButtonDown()
{
    xcb_connection_t* c = connection();
    if (!c)
        return true;
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr);
    if (!reply)
        return true;
    const bool down = reply->mask & XCB_KEY_BUT_MASK_BUTTON_1;
    std::free(reply);
    return down;
}

void watchWindowSystem()
{
    static bool installed = false;
    if (installed || !connection())
        return;
    installed = true;
    qGuiApp->installNativeEventFilter(new Watch);
}

// A compositing manager owns the selection _NET_WM_CM_Sn of the screen it composes.
bool desktopComposited()
{
    if (const std::optional<bool> forced = compositedOverride())
        return *forced;
    xcb_connection_t* c = connection();
    if (!c)
        return true; // a Wayland compositor
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(name.constData())), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace platform
