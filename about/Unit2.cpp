#include "Unit2.h"

#include "platform/ErrorReport.h"

#include <QPushButton>

using platform::connectHandler;

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : Form(parent)
{
    Form2 = this; // the global names the window already while it is being created
    setObjectName(QStringLiteral("Form2"));
    setCaption(QStringLiteral("About"));
    setClientSize(310, 231);
    setPosition(Position::MainFormCenter);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    Button1 = new QPushButton(QStringLiteral("Close"), clientArea());
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(80, 182, 145, 31);
    Button1->setAutoDefault(false);

    connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    platform::guarded([this] { FormCreate(this); });
}

void TForm2::FormCreate(QObject*) {}

void TForm2::Button1Click(QObject*)
{
    closeForm();
}
