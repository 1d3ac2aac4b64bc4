#include "Startup.h"

#include "about/Unit2.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/Application.h"
#include "platform/Resources.h"
#include "theme/Theme.h"

#include <QBuffer>
#include <QIcon>
#include <QImageReader>

namespace app {

namespace {

QIcon programIcon()
{
    QIcon icon;
    const auto ico = platform::findResource(QStringLiteral("ICON"), QStringLiteral("MAINICON"));
    if (!ico)
        return icon;
    QByteArray bytes = *ico;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ICO");
    do {
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    return icon;
}

} // namespace

void createForms()
{
    Form1 = new TForm1();
    platform::Form::setMainForm(Form1);
    Form2 = new TForm2();
    Form3 = new TForm3();
}

void destroyForms()
{
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    platform::Form::setMainForm(nullptr);
}

int run(platform::Application& application)
{
    application.setDesktopFileName(QStringLiteral("tockly"));
    theme::registerFonts();
    theme::trySetStyle(QStringLiteral("Brisko_3_2"));
    platform::Application::setTitle(QStringLiteral("Tockly"));
    platform::Application::setWindowIcon(programIcon());
    createForms();
    platform::Application::addExitProcedure(destroyForms);
    Form1->show();
    return application.run();
}

} // namespace app
