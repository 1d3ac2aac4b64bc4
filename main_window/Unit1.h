#pragma once
// The main window: the reminder's time and text, Start/Stop with its status line, the
// two preferences, the clock in the caption, and tray mode.

#include "platform/widgets/Controls.h"
#include "platform/widgets/Form.h"
#include "platform/clock/Timer.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/tray/TrayIcon.h"

#include <QByteArray>

class QAction;
class QDateTimeEdit;
class QLineEdit;
class QMenu;
class QPushButton;

class TForm1 : public platform::Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The form description, in its order.
    QPushButton* Button_run_notification;
    QPushButton* Button2;
    QPushButton* Button3;
    platform::Shape* Shape1;
    platform::Label* Label2;
    platform::Label* Label7;
    platform::Label* Label_status;
    platform::Label* Label1;
    platform::Label* Label5;
    platform::CheckBox* checkbox_play_sound;
    platform::Image* image_top_logotype;
    platform::Timer* Timer3;
    platform::Timer* Timer2;
    platform::TrayIcon* TrayIcon1;
    QMenu* PopupMenu1;
    QAction* N11;
    QAction* N21;
    QObject* XPManifest1;
    platform::Timer* Timer1;
    platform::Label* Label3;
    platform::Label* label_test_play_sound;
    platform::CheckBox* Checkbox_check_run_notifications_when_minimize_program;
    QDateTimeEdit* DateTimePicker1;
    QLineEdit* Edit1;

    // The text shown when the planned reminder falls due.
    QString notice_text;

    // Creation and clock.
    void FormCreate(QObject* Sender);
    void Timer2Timer(QObject* Sender);
    // Scheduler.
    void Button_run_notificationClick(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    // Tray mode.
    void Button2Click(QObject* Sender);
    void TrayIcon1Click(QObject* Sender);
    void N11Click(QObject* Sender);
    void N21Click(QObject* Sender);
    // Acknowledgement of a notification.
    void form3_close();
    void Timer3Timer(QObject* Sender);
    // Sound notice.
    bool play_audio_notice(platform::SoundMoment moment = platform::SoundMoment::Alone);
    void label_test_play_soundClick(QObject* Sender);
    // Settings.
    void save_settings();
    void load_settings();
    void checkbox_play_soundClick(QObject* Sender);
    void Checkbox_check_run_notifications_when_minimize_programClick(QObject* Sender);
    // About.
    void Button3Click(QObject* Sender);

private:
    void attachCheckBoxHandlers();
    // Shows the main window, restoring it if it waits minimized on the task bar.
    void make_visible();
};

// The planned time as the status line and the tray hint show it: the formatted time in
// the system's 8-bit character set, at most 20 bytes. Empty at start-up.
extern QByteArray notice_time;

extern TForm1* Form1;
