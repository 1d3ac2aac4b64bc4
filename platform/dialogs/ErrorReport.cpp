/*
 * Shows error messages in a box with an OK button, sorting a caught exception by type to find its
 * text.
 */
#include "ErrorReport.h"

#include "platform/Application.h"
#include "platform/dialogs/Exception.h"
#include "platform/dialogs/MessageBox.h"

namespace platform {

QString errorReportText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void showErrorReport(const QString& message)
{
    messageBox(errorReportText(message), Application::title(), MessageIcon::Error, MessageButtons::Ok);
}

void reportCurrentException()
{
    try {
        // Rethrows the exception being handled; with none, this ends the program. Exception comes
        // before its base, which would otherwise catch it.
        throw;
    } catch (const Exception& e) {
        showErrorReport(e.message());
    } catch (const std::exception& e) {
        showErrorReport(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showErrorReport(QStringLiteral("Unknown error"));
    }
}

} // namespace platform
