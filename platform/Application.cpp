#include "Application.h"

#include "platform/dialogs/ErrorReport.h"
#include "platform/TimeFormat.h"
#include "platform/windowing/WindowSystem.h"

#include <QHelpEvent>
#include <QSocketNotifier>
#include <QToolTip>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

QString g_title;
int g_hintHidePause = 2500;
std::vector<std::function<void()>> g_exitProcedures;
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Shows every hint for the application's hint-hide pause instead of Qt's default.
class HintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LocaleChange && watched == qApp) {
            // The regional settings changed: the clock follows the new time format.
            TimeFormatter::reload();
            return false;
        }
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->toolTip().isEmpty())
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(),
                           Application::hintHidePause());
        return true;
    }
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false); // the main window's close ends the program, not Qt
    installEventFilter(new HintFilter(this));
    installSignalHandlers();
    watchWindowSystem();
}

Application::~Application() = default;

QString Application::title() { return g_title; }
void Application::setTitle(const QString& title) { g_title = title; }
int Application::hintHidePause() { return g_hintHidePause; }
void Application::setHintHidePause(int ms) { g_hintHidePause = ms; }

int Application::run()
{
    exec();
    runExitProcedures();
    return 0;
}

void Application::terminate() { QCoreApplication::quit(); }

void Application::halt()
{
    runExitProcedures();
    std::fflush(nullptr);
    // Skip static destructors: the windows are gone and nothing else needs tearing down.
    ::_exit(0);
}

void Application::addExitProcedure(std::function<void()> procedure)
{
    g_exitProcedures.push_back(std::move(procedure));
}

void Application::runExitProcedures()
{
    auto procedures = std::move(g_exitProcedures);
    g_exitProcedures.clear();
    for (auto it = procedures.rbegin(); it != procedures.rend(); ++it)
        (*it)();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

void Application::installSignalHandlers()
{
    // Log-off, shut-down and Ctrl+C end the program through the same exit sequence as
    // the tray's Close; the handler only wakes the event loop.
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [] { Application::halt(); });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace platform
