#pragma once
// The application object: title, hint pause, the default error report for the event
// loop, and the ways the program ends.

#include <QApplication>
#include <functional>

namespace platform {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The text of the program's task-bar entry and of its error reports.
    static QString title();
    static void setTitle(const QString& title);

    // How long a hint stays up, in milliseconds.
    static int hintHidePause();
    static void setHintHidePause(int ms);

    // Runs the event loop until terminate(), then the exit sequence; returns the exit code.
    int run();
    // Ends the event loop; run() then returns through the exit sequence.
    static void terminate();
    // Ends the process at once with exit code 0: the exit sequence runs from here,
    // without returning to the event loop.
    [[noreturn]] static void halt();

    // Teardown steps of the exit sequence (run in reverse order of registration).
    static void addExitProcedure(std::function<void()> procedure);
    static void runExitProcedures();

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace platform
