#pragma once
// The modal message box: text, title, icon and buttons in, the pressed button out.

#include <QString>

class QStyle;
class QWidget;

namespace platform {

enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageButtons { Ok, YesNo, Close };
enum MessageResult { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7, IdClose = 8 };

// Blocks in its own event loop (timers keep ticking) until the box is answered.
// While open it disables exactly the program's windows that were visible and enabled
// when it opened. Text is always plain text; a carriage return alone breaks a line.
// A one-button box answers its button (Ok or Close) however it is dismissed; Yes is the default of Yes/No.
// owner: the window the box belongs to; by default the program's active form.
int messageBox(const QString& text, const QString& title, MessageIcon icon,
               MessageButtons buttons, QWidget* owner = nullptr);

// The look message boxes keep whatever the program's theme is (not owned): the style
// and its own palette, as the style gives it before the theme's palette is applied (a
// style that draws in the system's colours reads them from the application).
void setMessageBoxStyle(QStyle* style);

} // namespace platform
