#pragma once
// What the window manager is told about the program's windows beyond what Qt tells it,
// and what the program learns back from it. Without an X11 display these do nothing.

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {

// The operations a window manager may offer on a window the program frames itself.
enum WindowFunction { FunctionMove = 1, FunctionClose = 2, FunctionMinimize = 4 };

// Qt tells the window manager nothing about a window without the system's frame, so it
// offers every operation on it; this names the ones it may offer. Kept whenever Qt
// rewrites the hints (a change of the window's flags does).
void setWindowFunctions(QWidget* window, int functions);

// Keeps the window off the task bar and the pager. Called before each show: a window manager drops
// the state when the window is hidden.
void setSkipTaskbar(QWidget* window);

// Makes the window belong to `owner` (transient for it), also while it is shown: Qt
// tells the window manager of an owner only when it maps the window.
void setOwner(QWidget* window, QWidget* owner);

// Tells the window manager that the window is modal to the one it belongs to, which Qt
// tells it only of a window it blocks others for itself. Called before each show.
void setModalState(QWidget* window);

// Moves the window to the virtual desktop (workspace) the user is on, if the window
// manager keeps it on another one: a window brought back to the user comes to them.
void bringToCurrentDesktop(QWidget* window);

// Asks the window manager to activate the window as the user's own request (the user
// turned to another window of the program, which sent them here), which managers honour
// also for a window they hold out of view (i3's scratchpad).
void activateForUser(QWidget* window);

// Set on a window (as a property of that name) while it is hidden and shown again to be
// mapped anew for the user: it is the same window still, active as it was.
inline constexpr char kMappingAnew[] = "mappingAnew";

// The frame the window manager will put round a window of this kind, asked of it before
// the window is shown (empty when it does not tell).
QMargins expectedFrameMargins(QWidget* window);

// The frame the window manager has put round the window, as it states it, or, from one
// that states none (i3), the window right under the root that holds it; empty while the
// window is not framed. Qt's own idea of the frame counts whatever the frame window
// holds, invisible resize borders included, and is no measure of what the user sees.
QMargins frameExtents(QWidget* window);

// Where the window's client area is on the screen now, as the window system has it, in
// Qt's units; the frame round it is frameExtents(). Qt's own geometry of a window follows
// what the window manager last told it, which some leave behind the truth (fluxbox,
// while it restacks the program's windows): placing one window by another goes by this.
QRect geometryOnScreen(QWidget* window);
// The window with its frame, on the screen now.
QRect outerGeometryOnScreen(QWidget* window);

// The event a window's widget is sent once the window manager has mapped the window in
// its frame (never where the program can't tell).
QEvent::Type framedEventType();

// Whether the left mouse button is down now, as the window system has it (true where
// it can't tell). A press still waiting in the program's queue may have been released
// long since: a click.
bool leftButtonDown();

// Whether a compositor blends the program's translucent windows with what lies beneath
// them. Without one (X11 without a compositing manager, Windows without desktop
// composition) a translucent window shows as if it were opaque. Asked anew each time:
// a compositor may come and go.
bool desktopComposited();

// For tests: what desktopComposited() answers from now on; nullopt: the window system's
// answer again.
void overrideDesktopComposited(std::optional<bool> composited);

// Installed once: once the window manager has taken a window over (placed it in its
// frame and mapped it), Qt's idea of the window's position is checked against where it
// really is and put right; a race in that takeover otherwise leaves Qt believing the
// window sits where the empty frame was first made, at the top left of the screen.
void watchWindowSystem();

} // namespace platform
