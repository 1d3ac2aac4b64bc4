// The two preferences, kept in the per-user registry.

#include "Unit1.h"

#include "platform/registry/Registry.h"

namespace {

const QString kSettingsKey = QStringLiteral("software\\tockly_3_en");
const QString kPlaySound = QStringLiteral("play_sound");
const QString kCheckOnMinimize = QStringLiteral("check_run_notifications_when_minimize_program");

QString yesNo(bool checked)
{
    return checked ? QStringLiteral("y") : QStringLiteral("n");
}

} // namespace

void TForm1::save_settings()
{
    platform::TRegistry registry; // closes its key when released, an error included
    registry.setRootKey(platform::HKEY_CURRENT_USER);
    // Not examined: a key that can't be opened or created makes the first write fail.
    registry.OpenKey(kSettingsKey, true);
    registry.WriteString(kPlaySound, yesNo(checkbox_play_sound->isChecked()));
    registry.WriteString(kCheckOnMinimize, yesNo(Checkbox_check_run_notifications_when_minimize_program->isChecked()));
    registry.CloseKey();
}

void TForm1::load_settings()
{
    platform::TRegistry registry;
    registry.setRootKey(platform::HKEY_CURRENT_USER);
    if (!registry.OpenKey(kSettingsKey, false)) {
        registry.CloseKey();
        return;
    }

    // Setting a box from code raises its click event, which would save the form's
    // default for the value not yet read. The handlers come back on every way out.
    struct Reattach {
        TForm1* form;
        ~Reattach() { form->attachCheckBoxHandlers(); }
    } reattach{this};
    checkbox_play_sound->onClick = nullptr;
    Checkbox_check_run_notifications_when_minimize_program->onClick = nullptr;

    // Only the exact text "n" unchecks; anything else, a missing value included, checks.
    checkbox_play_sound->setChecked(registry.ReadString(kPlaySound) != QLatin1String("n"));
    Checkbox_check_run_notifications_when_minimize_program->setChecked(
        registry.ReadString(kCheckOnMinimize) != QLatin1String("n"));
    registry.CloseKey();
}

void TForm1::checkbox_play_soundClick(QObject*)
{
    save_settings();
}

void TForm1::Checkbox_check_run_notifications_when_minimize_programClick(QObject*)
{
    save_settings();
}
