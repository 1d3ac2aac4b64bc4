#pragma once
// The notification overlay: darkens the whole screen while the reminder's message is up.

#include "platform/widgets/Controls.h"
#include "platform/widgets/Form.h"

class QPushButton;

class TForm3 : public platform::Form {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    platform::Shape* Shape_form_bg;
    QPushButton* Button1;

    void FormActivate(QObject* Sender);
    void Button1Click(QObject* Sender);
    void FormCreate(QObject* Sender);

    void setVisible(bool visible) override;
};

extern TForm3* Form3;
