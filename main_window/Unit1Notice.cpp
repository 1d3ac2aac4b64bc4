// Acknowledgement of a notification: the main window comes back and the overlay closes
// on the next tick of Timer3.

#include "Unit1.h"

#include "notification/Unit3.h"

#include <QPushButton>

void TForm1::form3_close()
{
    make_visible();
    Form1->TrayIcon1->setVisible(false);
    Form1->Timer3->setEnabled(true);
    Button_run_notification->setText(QStringLiteral("Start"));
    Form1->Label_status->setCaption(QStringLiteral("reminder is executed"));
}

void TForm1::Timer3Timer(QObject*)
{
    // The close has to come from a tick after the overlay's activation handler has
    // returned: a close requested inside it would be undone when the modal loop starts.
    if (Form3->isVisible())
        Form3->closeForm();
    else
        Timer3->setEnabled(false);
}
