// The two preferences, kept in the per-user registry.

#include "Unit1.h"

void TForm1::save_settings() {}

void TForm1::load_settings() {}

void TForm1::checkbox_play_soundClick(QObject*)
{
    save_settings();
}

void TForm1::Checkbox_check_run_notifications_when_minimize_programClick(QObject*)
{
    save_settings();
}
