#include "Application.h"

#include "platform/dialogs/ErrorReport.h"
#include "platform/memory/Heap.h"
#include "platform/session/Session.h"
#include "platform/timeformat/TimeFormat.h"
#include "platform/windowing/WindowSystem.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

QString g_title;
int g_hintHidePause = 2500;
std::vector<std::function<void()>> g_exitProcedures;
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

QtMessageHandler g_qtHandler = nullptr;

// Qt ends the process with an abort and advice to reinstall when no display can be
// opened; the user is told what is wrong instead, and the exit code says it failed.
void reportNoDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        std::fputs("Tockly cannot start: no display could be opened.\n", stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_qtHandler(type, context, message);
}

// Watches Qt's start-up on the way into the application object's construction.
int& watchingStartUp(int& argc)
{
    returnLargeBlocksToSystem();
    g_qtHandler = qInstallMessageHandler(reportNoDisplay);
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(watchingStartUp(argc), argv)
{
    qInstallMessageHandler(g_qtHandler);
    setQuitOnLastWindowClosed(false); // the main window's close ends the program, not Qt
    installEventFilter(new HintFilter(this));
    // Log-off, shut-down and Ctrl+C end the program through the same exit sequence as
    // the tray's Close.
    watchSessionEnd(this, [] { Application::halt(); });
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
    std::_Exit(0);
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

} // namespace platform
