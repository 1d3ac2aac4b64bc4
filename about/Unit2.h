#pragma once
// The About window: the program's name, version, description and its maker's web page.

#include "platform/widgets/Controls.h"
#include "platform/widgets/Form.h"

#include <QUrl>

class QPushButton;

class TForm2 : public platform::Form {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The form description, in its order of creation.
    platform::Image* Image1;
    platform::Label* Label3;
    platform::Label* Label4;
    platform::Label* Label2;
    platform::Label* Label6;
    QPushButton* Button1;

    void FormCreate(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Label2Click(QObject* Sender);
};

// The maker's home page, as the build was configured, and the link's short form.
QUrl makerHomePage();
QString makerHomePageCaption();

extern TForm2* Form2;
