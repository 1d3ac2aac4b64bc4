#pragma once
// The default error report: an error message box titled with the application title.

#include <QObject>
#include <QString>
#include <exception>
#include <utility>

namespace platform {

// The message as the report shows it: a full stop is added when the last character
// sorts above '.', i.e. after a letter or digit but not after '.', '!' or ')'.
QString errorReportText(const QString& message);

void showErrorReport(const QString& message);

// Reports the exception in flight; call from a catch block only.
void reportCurrentException();

// Runs an event handler so that an exception leaving it is reported and the
// program goes on, as it would from the event loop.
template <typename F> void guarded(F&& handler)
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        reportCurrentException();
    }
}

// connect() with the handler run under guarded().
template <typename Sender, typename Signal, typename F>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, QObject* context, F handler)
{
    return QObject::connect(sender, signal, context, [handler](auto&&...) { guarded(handler); });
}

} // namespace platform
