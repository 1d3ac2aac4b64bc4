#include "Unit3.h"

#include "main_window/Unit1.h"
#include "platform/dialogs/ErrorReport.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/memory/Heap.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using platform::connectHandler;

TForm3* Form3 = nullptr;

namespace {
constexpr int kAlphaBlendValue = 170; // of 255: two thirds opaque
}

TForm3::TForm3(QWidget* parent) : Form(parent)
{
    Form3 = this; // the global names the window already while it is being created
    setObjectName(QStringLiteral("Form3"));
    setBorderStyle(BorderStyle::None);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAlphaBlendValue(kAlphaBlendValue);
    setBoxesInside(true); // the message is a part of the darkened screen
    setCaption(QStringLiteral("Tockly"));
    setClientSize(347, 240);
    setFont(platform::pixelFont(QStringLiteral("Tahoma"), 11));
    // Full screen as it is shown (see setVisible).

    Shape_form_bg = new platform::Shape(clientArea());
    Shape_form_bg->setObjectName(QStringLiteral("Shape_form_bg"));
    Shape_form_bg->setGeometry(0, 0, 65, 65);
    Shape_form_bg->setBrushRole(QPalette::Base);

    Button1 = new QPushButton(QStringLiteral("close"), clientArea());
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(256, 24, 75, 25);
    Button1->setVisible(false);

    connectHandler(this, &platform::Form::activated, this, [this] { FormActivate(this); });
    connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });

    platform::guarded([this] { FormCreate(this); });
}

void TForm3::FormCreate(QObject*)
{
    move(0, 0);
    // Taken once, from the primary display; without a window manager a full-screen
    // request alone would leave the window at its own size.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->geometry().size());
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black); // painted by the client area, inside the alpha blend
    Shape_form_bg->setBrushColor(Qt::black);
    Shape_form_bg->resize(width() + 10, height() + 10);
}

void TForm3::FormActivate(QObject*)
{
    QString text = Form1->notice_text;
    if (text.isEmpty())
        text = QStringLiteral("You had planned to do something");
    // The screen darkens first, then the chime sounds: drawn now if the window system has
    // not asked for it yet, not while the chime starts.
    if (!drawnSinceShown())
        repaint();
    if (Form1->checkbox_play_sound->isChecked()) {
        // A chime that cannot be had is reported; the notification goes on silently
        // rather than leaving the user under a dark screen.
        try {
            Form1->play_audio_notice(platform::SoundMoment::WithFullScreenWindows);
        } catch (...) {
            platform::reportCurrentException();
        }
    }
    const int answer = platform::messageBox(text, QStringLiteral("Notification"),
                                            platform::MessageIcon::Information,
                                            platform::MessageButtons::Ok, this);
    if (answer == platform::IdOk)
        Form1->form3_close();
    else
        Form1->Timer3->setEnabled(true); // the box could not be shown: still close the overlay
}

void TForm3::Button1Click(QObject*)
{
    Form3->closeForm();
}

void TForm3::setVisible(bool visible)
{
    // Over the panels too where the window manager allows it. A Wayland compositor may
    // put an opaque backdrop behind a full-screen window (weston does), which would hide
    // the desktop the overlay is to darken: maximized there. Asked as the window is
    // shown, as showFullScreen() asks it: asked while the window is built, the state
    // makes Qt create the window system's window then, long before a reminder needs it.
    const Qt::WindowState state = onWayland() ? Qt::WindowMaximized : Qt::WindowFullScreen;
    if (visible && !windowState().testFlag(state)) {
        chooseTranslucency(); // the state makes the window
        setWindowState(windowState() | state);
    }
    Form::setVisible(visible);
    // Once the hide is through: what the notification used for a while (the screen's
    // picture, the box and its text laid out) goes back to the system.
    if (!visible)
        QTimer::singleShot(0, this, [] { platform::giveBackFreedMemory(); });
}
