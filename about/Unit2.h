#pragma once
// The About window: the program's name, version, description and its maker's web page.

#include "platform/Form.h"

class QPushButton;

class TForm2 : public platform::Form {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QPushButton* Button1;

    void FormCreate(QObject* Sender);
    void Button1Click(QObject* Sender);
};

extern TForm2* Form2;
