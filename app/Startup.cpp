#include "Startup.h"

#include "about/Unit2.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/Application.h"
#include "platform/Pictures.h"
#include "platform/Resources.h"
#include "platform/memory/Heap.h"
#include "theme/Theme.h"

#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWindow>

namespace app {

namespace {

QList<QImage> programIcon()
{
    QList<QImage> pictures;
    QList<QSize> sizes;
    for (const QImage& image : platform::findImages(QStringLiteral("ICON"), QStringLiteral("MAINICON"), "ICO")) {
        pictures.append(image);
        sizes.append(image.size());
    }
    // The twice-as-large drawings add the sizes the icon lacks (256 and 96 px).
    for (const QImage& image :
         platform::findImages(QStringLiteral("ICON"), QStringLiteral("MAINICON@2x"), "ICO")) {
        if (!sizes.contains(image.size()))
            pictures.append(image);
    }
    return pictures;
}

// Gives the program its icon once the main window is on the screen. The icon belongs to
// the task bar and the window list, not to the window's first frame; decoded and handed
// to the window system in all its sizes before the first show, it held up the window by
// about as much as all of its own controls, and the window manager read the icon's
// hundred kilobytes before putting the window up.
class IconOnceShown : public QObject {
public:
    explicit IconOnceShown(QWindow* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // After the expose is through, with the first frame.
            QTimer::singleShot(0, qApp, [] {
                platform::Application::setWindowIcon(platform::iconMadeWhenAsked(programIcon));
                // The last of start-up: what its reading and decoding freed goes back,
                // the icon's pictures too once the window system has them.
                QTimer::singleShot(0, qApp, [] { platform::giveBackFreedMemory(); });
            });
            deleteLater();
        }
        return false;
    }
};

} // namespace

namespace {

void createMainForm()
{
    Form1 = new TForm1();
    platform::Form::setMainForm(Form1);
}

void createHiddenForms()
{
    Form2 = new TForm2();
    Form3 = new TForm3();
}

} // namespace

void createForms()
{
    createMainForm();
    createHiddenForms();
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
    createMainForm();
    platform::Application::addExitProcedure(destroyForms);
    // The main window goes to the window system before About and the notification are
    // made: both stay hidden until used, and the window manager can frame and map the
    // window meanwhile. All three exist before the event loop runs.
    Form1->show();
    createHiddenForms();
    if (QWindow* window = Form1->windowHandle())
        new IconOnceShown(window);
    else
        platform::Application::setWindowIcon(platform::iconMadeWhenAsked(programIcon));
    return application.run();
}

} // namespace app
