#include "Unit2.h"

#include "platform/dialogs/ErrorReport.h"
#include "platform/shell/Shell.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

using platform::connectHandler;
using platform::makeLabel;

TForm2* Form2 = nullptr;

namespace {

// The frame the theme draws round a dialog: 7-pixel borders and a 28-pixel caption bar.
constexpr QMargins kThemeDialogFrame(7, 28, 7, 7);

// A fixed-size label: the text is laid out inside the given box and never resizes it.
platform::Label* makeBoxLabel(QWidget* parent, const char* name, const QString& caption, QRect box)
{
    auto* label = new platform::Label(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setAutoSize(false);
    label->setGeometry(box);
    return label;
}

// Stays above other windows only while the program is the active application, so that
// another program brought to the front (the browser the link opens) is not hidden
// behind this window; on top again once the program is active again.
class StayOnTopWhileActive : public QObject {
public:
    explicit StayOnTopWhileActive(QWidget* window) : QObject(window), m_window(window)
    {
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
        window->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, &StayOnTopWhileActive::apply);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            apply();
        return false;
    }

private:
    void apply()
    {
        QWindow* handle = m_window->windowHandle();
        if (!handle)
            return;
        // A window is shown by a click in the program, so it starts out on top.
        const bool onTop = QGuiApplication::applicationState() == Qt::ApplicationActive || !m_window->isVisible();
        if (handle->flags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
            handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
    }

    QWidget* m_window;
};

} // namespace

QUrl makerHomePage()
{
    return QUrl(QStringLiteral(TOCKLY_HOMEPAGE));
}

QString makerHomePageCaption()
{
    return makerHomePage().host();
}

TForm2::TForm2(QWidget* parent) : Form(parent)
{
    Form2 = this; // the global names the window already while it is being created
    setObjectName(QStringLiteral("Form2"));
    setCaption(QStringLiteral("About"));
    setBorderStyle(BorderStyle::Dialog);
    setClientSize(310, 231);
    setPosition(Position::MainFormCenter);
    new StayOnTopWhileActive(this);
    setFont(platform::pixelFont(QStringLiteral("Tahoma"), 11));
    QWidget* client = clientArea();

    Image1 = new platform::Image(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 41, 52);
    Image1->setAccessibleName(QStringLiteral("Window outline"));

    Label3 = makeBoxLabel(client, "Label3", QStringLiteral("About Tockly"), {0, 20, 302, 24});
    Label3->setFont(platform::pixelFont(QStringLiteral("Arial"), 21));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // At least as high as the face drawn reaches above and below its base line: a face
    // standing in for Arial may reach lower than the box was made for.
    Label3->resize(Label3->width(), qMax(Label3->height(), Label3->fontMetrics().height()));

    Label4 = makeLabel(client, "Label4", QStringLiteral("Version: 3"), {22, 56});

    Label2 = new platform::Label(QString(), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(22, 88);
    QFont underlined = font();
    underlined.setUnderline(true);
    Label2->setFont(underlined);
    Label2->setCaption(makerHomePageCaption());
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(QStringLiteral("Visit website"));

    Label6 = makeBoxLabel(client, "Label6",
                          QStringLiteral("Tockly is the program that notifies the user about the day's activities. "
                                         "Along the way, the program saves the teapots, plates, conscience."),
                          {22, 118, 267, 52});
    Label6->setWordWrap(true);
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Button1 = new QPushButton(QStringLiteral("Close"), client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(80, 182, 145, 31);
    Button1->setAutoDefault(false); // neither default nor cancel button

    connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connectHandler(Label2, &platform::Label::clicked, this, [this] { Label2Click(Label2); });

    platform::guarded([this] { FormCreate(this); });
}

void TForm2::FormCreate(QObject*)
{
    // The outer size, frame and caption bar included, as the window has them now: the
    // image reaches past the client area's right and bottom edges, so of its outline
    // only the top and left lines show. A frame the program draws itself is part of the
    // window; the window system's own frame is not known before the window is first
    // shown, so there the theme's frame stands in for it.
    const QSize client = clientArea()->size();
    QSize outer = sizeHint();
    if (outer.width() <= client.width() || outer.height() <= client.height())
        outer = client.grownBy(kThemeDialogFrame);
    Image1->resize(outer);
    Image1->move(0, 0);

    QPainter painter(&Image1->canvas());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 1, Qt::SolidLine));
    // The outline from (0, 0) to the outer size, on the bitmap's first and last rows and
    // columns (a stroked rectangle is one pen width larger than the box it is given).
    painter.drawRect(QRect(0, 0, outer.width() - 1, outer.height() - 1));
}

void TForm2::Button1Click(QObject*)
{
    closeForm();
}

void TForm2::Label2Click(QObject*)
{
    platform::openWebPage(makerHomePage());
}
