#include "Unit1.h"

#include "notification/Unit3.h"
#include "platform/Application.h"
#include "platform/clock/Clock.h"
#include "platform/dialogs/ErrorReport.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/resources/Resources.h"
#include "platform/timeformat/TimeFormat.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <limits>

using platform::connectHandler;
using platform::makeLabel;

QByteArray notice_time;
TForm1* Form1 = nullptr;

namespace {

constexpr int kNoticeTimeBytes = 20;
constexpr int kWholeText = std::numeric_limits<int>::max();

// The planned time as the clock writes it, uncut. notice_time keeps its first 20 bytes,
// and where a format is longer (digits of three bytes each, words around the time) those
// can end before the seconds or the half of the day: compared cut, a reminder for 14:30:05
// would fire at 02:30:05 as well.
QByteArray g_plannedTime;
// The planned time of day to the second, and the wall clock as the last check (or Start)
// read it. A second that no check falls into (the program stalled, the clock set forward,
// the computer asleep, the hour skipped in spring) is a second the clock has passed since
// the last check: the reminder then fires at once, late rather than never.
QTime g_plannedAt;
QDateTime g_lastCheck;

// Local date and time as the wall clock shows them, without offset or zone, so that an
// hour skipped or repeated by daylight saving reads as the jump of the clock it is.
QDateTime wallClock(const QDateTime& now)
{
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

// Whether the wall clock has passed the planned time of day since the last check.
bool plannedTimePassed(const QDateTime& wall)
{
    QDateTime latest(wall.date(), g_plannedAt, Qt::UTC);
    if (latest > wall)
        latest = latest.addDays(-1);
    return latest > g_lastCheck;
}

QByteArray formattedTimeOfDay(const QTime& time, int maxBytes = kNoticeTimeBytes)
{
    return platform::toAnsi(platform::TimeFormatter::format(time), maxBytes);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false); // no default button: Enter does nothing at window level
    return button;
}

} // namespace

TForm1::TForm1(QWidget* parent) : Form(parent)
{
    Form1 = this; // the global names the window already while it is being created
    setObjectName(QStringLiteral("Form1"));
    setClientSize(401, 313);
    setPosition(Position::ScreenCenter);
    setCaption(QStringLiteral("Tockly"));
    // The caption turns into the clock; a screen reader names the window by the program.
    setAccessibleName(QStringLiteral("Tockly"));
    setFont(platform::pixelFont(QStringLiteral("Tahoma"), 11));
    QWidget* client = clientArea();

    // Non-window controls first, in painting order.
    Shape1 = new platform::Shape(client);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(0, 0, 403, 56);
    Shape1->setBrushRole(QPalette::Dark); // the button-shadow colour

    Label2 = makeLabel(client, "Label2", QStringLiteral("Text of the notification"), {17, 146});
    QFont bold = font();
    bold.setBold(true);
    Label7 = makeLabel(client, "Label7", QStringLiteral("Status:"), {17, 70}, bold);
    Label_status = makeLabel(client, "Label_status", QStringLiteral("empty"), {63, 70});
    Label1 = makeLabel(client, "Label1", QStringLiteral("Notification time"), {17, 96});
    Label5 = makeLabel(client, "Label5", QStringLiteral("(hours : minutes : seconds)"), {97, 96});
    QPalette grey = Label5->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    Label5->setPalette(grey);

    image_top_logotype = new platform::Image(client);
    image_top_logotype->setObjectName(QStringLiteral("image_top_logotype"));
    image_top_logotype->setGeometry(0, 0, 500, 56);
    image_top_logotype->setAccessibleName(QStringLiteral("Tockly header"));

    Label3 = makeLabel(client, "Label3", QStringLiteral("Tockly"), {63, 11},
                       platform::pixelFont(QStringLiteral("Tahoma"), 29));

    QFont underlined = font();
    underlined.setUnderline(true);
    label_test_play_sound =
        makeLabel(client, "label_test_play_sound", QStringLiteral("Play sound"), {165, 200}, underlined);
    label_test_play_sound->setCursor(Qt::PointingHandCursor);

    // Window controls, above all of the above.
    Button_run_notification = makeButton(client, "Button_run_notification", QStringLiteral("Start"), {17, 258, 112, 38});
    Button2 = makeButton(client, "Button2", QStringLiteral("Minimize"), {141, 258, 112, 38});
    Button3 = makeButton(client, "Button3", QStringLiteral("About"), {265, 258, 112, 38});

    checkbox_play_sound = new platform::CheckBox(client);
    checkbox_play_sound->setObjectName(QStringLiteral("checkbox_play_sound"));
    checkbox_play_sound->setText(QStringLiteral("Enable sound notification"));
    checkbox_play_sound->setGeometry(17, 198, 144, 17);
    checkbox_play_sound->setChecked(true);
    checkbox_play_sound->setCursor(Qt::PointingHandCursor);

    Checkbox_check_run_notifications_when_minimize_program = new platform::CheckBox(client);
    Checkbox_check_run_notifications_when_minimize_program->setObjectName(
        QStringLiteral("Checkbox_check_run_notifications_when_minimize_program"));
    Checkbox_check_run_notifications_when_minimize_program->setText(
        QStringLiteral("To check start of the reminders when you minimize the program"));
    Checkbox_check_run_notifications_when_minimize_program->setGeometry(17, 221, 336, 17);
    Checkbox_check_run_notifications_when_minimize_program->setChecked(true);
    Checkbox_check_run_notifications_when_minimize_program->setCursor(Qt::PointingHandCursor);

    auto* picker = new platform::TimePicker(client);
    DateTimePicker1 = picker;
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(17, 115, 360, 21);
    picker->followTimeFormat();
    DateTimePicker1->setCalendarPopup(false);
    // Named after the labels above them, which are not tied to them as buddies.
    DateTimePicker1->setAccessibleName(QStringLiteral("Notification time"));

    Edit1 = new QLineEdit(client);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(17, 165, 360, 21);
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Edit1->setAccessibleName(QStringLiteral("Text of the notification"));

    setTabOrder(Button_run_notification, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, checkbox_play_sound);
    setTabOrder(checkbox_play_sound, Checkbox_check_run_notifications_when_minimize_program);
    setTabOrder(Checkbox_check_run_notifications_when_minimize_program, DateTimePicker1);
    setTabOrder(DateTimePicker1, Edit1);

    // Components that are not visible.
    Timer3 = new platform::Timer(this, 300, false);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer2 = new platform::Timer(this, 1000, true);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    TrayIcon1 = new platform::TrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setHint(QStringLiteral("Tockly"));
    // The 16 px picture, and larger ones for panels and screens that show it larger.
    QIcon trayPicture;
    for (const char* name : {"TRAYICON", "TRAYICON_SIZES"})
        for (const QImage& image : platform::findImages(QStringLiteral("ICON"), QLatin1String(name), "ICO"))
            trayPicture.addPixmap(QPixmap::fromImage(image));
    TrayIcon1->setIcon(trayPicture);
    PopupMenu1 = new QMenu();
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N11 = PopupMenu1->addAction(QStringLiteral("Show"));
    N11->setObjectName(QStringLiteral("N11"));
    N21 = PopupMenu1->addAction(QStringLiteral("Close"));
    N21->setObjectName(QStringLiteral("N21"));
    TrayIcon1->setPopupMenu(PopupMenu1);
    XPManifest1 = new QObject(this);
    XPManifest1->setObjectName(QStringLiteral("XPManifest1"));
    Timer1 = new platform::Timer(this, 500, false);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The check compares the time of day to the second: ticking at the clock's half
    // seconds brings a reminder within milliseconds of its second rather than up to an
    // interval later.
    Timer1->setClockAligned(true);

    // Events.
    connectHandler(Timer2, &platform::Timer::tick, this, [this] { Timer2Timer(Timer2); });
    connectHandler(Button_run_notification, &QPushButton::clicked, this,
                   [this] { Button_run_notificationClick(Button_run_notification); });
    connectHandler(Timer1, &platform::Timer::tick, this, [this] { Timer1Timer(Timer1); });
    connectHandler(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    connectHandler(TrayIcon1, &platform::TrayIcon::click, this, [this] { TrayIcon1Click(TrayIcon1); });
    connectHandler(N11, &QAction::triggered, this, [this] { N11Click(N11); });
    connectHandler(N21, &QAction::triggered, this, [this] { N21Click(N21); });
    connectHandler(Timer3, &platform::Timer::tick, this, [this] { Timer3Timer(Timer3); });
    connectHandler(label_test_play_sound, &platform::Label::clicked, this,
                   [this] { label_test_play_soundClick(label_test_play_sound); });
    attachCheckBoxHandlers();
    connectHandler(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });

    platform::guarded([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    delete PopupMenu1;
}

void TForm1::attachCheckBoxHandlers()
{
    checkbox_play_sound->onClick = [this] { checkbox_play_soundClick(checkbox_play_sound); };
    Checkbox_check_run_notifications_when_minimize_program->onClick = [this] {
        Checkbox_check_run_notifications_when_minimize_programClick(
            Checkbox_check_run_notifications_when_minimize_program);
    };
}

void TForm1::FormCreate(QObject*)
{
    Label_status->setCaption(QStringLiteral("empty"));
    DateTimePicker1->setDateTime(platform::Clock::current());
    platform::Application::setHintHidePause(10000);
    label_test_play_sound->setToolTip(QStringLiteral("Test of the sound"));
    image_top_logotype->resize(Form1->frameGeometry().width(), image_top_logotype->height());
    // A missing or broken picture leaves the grey band underneath in view.
    image_top_logotype->setPicture(
        platform::findImages(QStringLiteral("PNG"), QStringLiteral("PNG_TOP_BG"), "PNG").value(0), [] {
            return platform::findImages(QStringLiteral("PNG"), QStringLiteral("PNG_TOP_BG@2x"), "PNG").value(0);
        });
    load_settings();
}

void TForm1::Timer2Timer(QObject*)
{
    Form1->setCaption(platform::TimeFormatter::format(platform::Clock::current().time()));
}

void TForm1::Button_run_notificationClick(QObject*)
{
    if (Button_run_notification->text() == QLatin1String("Stop")) {
        Timer1->setEnabled(false);
        Button_run_notification->setText(QStringLiteral("Start"));
        Label_status->setCaption(QStringLiteral("reminder stopped"));
        return;
    }
    notice_time = formattedTimeOfDay(DateTimePicker1->dateTime().time());
    if (notice_time.isEmpty() || notice_time == "::") {
        platform::messageBox(QStringLiteral("Time of the notification is entered incorrectly"),
                             QStringLiteral("Error"), platform::MessageIcon::Error,
                             platform::MessageButtons::Ok);
        return;
    }
    const QTime picked = DateTimePicker1->dateTime().time();
    g_plannedTime = formattedTimeOfDay(picked, kWholeText);
    g_plannedAt = QTime(picked.hour(), picked.minute(), picked.second());
    g_lastCheck = wallClock(platform::Clock::current());
    notice_text = Edit1->text();
    Timer1->setEnabled(true);
    Button_run_notification->setText(QStringLiteral("Stop"));
    Label_status->setCaption(platform::fromAnsi("notification is planned at " + notice_time));
}

void TForm1::Timer1Timer(QObject*)
{
    const QDateTime now = platform::Clock::current();
    const QDateTime wall = wallClock(now);
    const bool due = formattedTimeOfDay(now.time(), kWholeText) == g_plannedTime || plannedTimePassed(wall);
    g_lastCheck = wall;
    if (!due)
        return;
    Timer1->setEnabled(false);
    Form3->showModal();
}
