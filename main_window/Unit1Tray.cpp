// Tray mode: Minimize, the notification-area icon and its menu.

#include "Unit1.h"

#include "platform/Application.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/timeformat/TimeFormat.h"

#include <QCheckBox>

void TForm1::make_visible()
{
    Form1->makeVisible();
}

void TForm1::Button2Click(QObject*)
{
    if (Checkbox_check_run_notifications_when_minimize_program->isChecked() && !Timer1->enabled()) {
        const QString question = QStringLiteral("The planned reminder is not started. Start?") +
                                 u'\r' + QStringLiteral("Yes \u2013 start and minimize") + u'\r' +
                                 QStringLiteral("No \u2013 only minimize");
        const int answer = platform::messageBox(question, QStringLiteral("Reminder is not started"),
                                                platform::MessageIcon::Question,
                                                platform::MessageButtons::YesNo);
        if (answer == platform::IdYes)
            Button_run_notificationClick(this);
    }
    // Looked at again: a reminder that Yes has just started counts.
    if (Timer1->enabled())
        TrayIcon1->setHint(platform::fromAnsi("Notification is planned at: " + notice_time));
    else
        TrayIcon1->setHint(QStringLiteral("Tockly"));
    if (platform::TrayIcon::available()) {
        Form1->hide();
    } else {
        // With no notification area a hidden window could not be brought back, so it
        // waits minimized on the task bar (the desktop's window list); every way back
        // restores it.
        Form1->minimize();
    }
    TrayIcon1->setVisible(true);
}

void TForm1::N11Click(QObject*)
{
    make_visible();
    TrayIcon1->setVisible(false);
}

void TForm1::TrayIcon1Click(QObject*)
{
    make_visible();
    Form1->activate();
}

void TForm1::N21Click(QObject*) { platform::Application::halt(); }
