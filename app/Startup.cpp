#include "Startup.h"

#include "about/Unit2.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/Application.h"
#include "platform/resources/Resources.h"
#include "platform/memory/Heap.h"
#include "theme/Theme.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

namespace app {

namespace {

// The program icon in the sizes the screens need: the window system is handed every size
// the icon has, and a window manager reads them all before it puts the window up.
QIcon programIcon()
{
    QIcon icon;
    QList<QSize> sizes;
    for (const QImage& image : platform::findImages(QStringLiteral("ICON"), QStringLiteral("MAINICON"), "ICO")) {
        icon.addPixmap(QPixmap::fromImage(image));
        sizes.append(image.size());
    }
    if (qApp->devicePixelRatio() <= 1)
        return icon;
    // On a screen of more than one pixel a point, the twice-as-large drawings add the sizes
    // the icon lacks (256 and 96 px).
    for (const QImage& image :
         platform::findImages(QStringLiteral("ICON"), QStringLiteral("MAINICON@2x"), "ICO")) {
        if (!sizes.contains(image.size()))
            icon.addPixmap(QPixmap::fromImage(image));
    }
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
    // Before any window is shown: a window manager puts up a window with the icon it has
    // when the window is mapped.
    platform::Application::setWindowIcon(programIcon());
    createForms();
    platform::Application::addExitProcedure(destroyForms);
    Form1->show();
    // What start-up read and decoded and let go goes back to the system.
    QTimer::singleShot(0, &application, [] { platform::giveBackFreedMemory(); });
    return application.run();
}

} // namespace app
