// Tray mode: Minimize, the notification-area icon and its menu.

#include "Unit1.h"

#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/TimeFormat.h"

#include <QCheckBox>

namespace {

// Visible and no longer minimized (see Button2Click for when it is).
void makeVisible(TForm1* form)
{
    form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->show();
}

} // namespace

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
        // waits minimized on the task bar. The ways back from the tray all hide the icon;
        // the acknowledgement of a notification only shows the window, which does not
        // undo a minimize, so the icon going away restores it.
        Form1->showMinimized();
        connect(
            TrayIcon1, &platform::TrayIcon::hidden, Form1,
            [] {
                if (Form1->isMinimized())
                    makeVisible(Form1);
            },
            Qt::SingleShotConnection);
    }
    TrayIcon1->setVisible(true);
}

void TForm1::N11Click(QObject*)
{
    makeVisible(Form1);
    TrayIcon1->setVisible(false);
}

void TForm1::TrayIcon1Click(QObject*)
{
    makeVisible(Form1);
    Form1->activate();
}

void TForm1::N21Click(QObject*) { platform::Application::halt(); }
