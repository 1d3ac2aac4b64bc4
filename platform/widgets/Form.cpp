#include "Form.h"

#include "platform/Application.h"
#include "platform/windowing/Modality.h"
#include "platform/windowing/WindowSystem.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGraphicsEffect>
#include <QPainter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace platform {

namespace {
QPointer<Form> g_activeForm;
QPointer<Form> g_mainForm;
Form::FrameFactory g_frameFactory;

// A screen reader announces a window by its role: the main form is the program's
// window, every other form a dialog (a plain widget would be read as a filler).
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(Form* form) : QAccessibleWidget(form, QAccessible::Window) {}
    QAccessible::Role role() const override
    {
        return widget() == Form::mainForm() ? QAccessible::Window : QAccessible::Dialog;
    }
};

// Multiplies the alpha of everything drawn by the widget by value / 255, exactly: the
// painter's own opacity is rounded to 1/256 steps.
class AlphaBlendEffect : public QGraphicsEffect {
public:
    AlphaBlendEffect(int value, QObject* parent) : QGraphicsEffect(parent), m_value(value) {}
    void setValue(int value)
    {
        m_value = value;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        {
            QPainter blend(&pixmap);
            blend.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            blend.fillRect(pixmap.rect(), QColor(0, 0, 0, m_value));
        }
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    int m_value;
};

// A form kept above a form that draws its boxes inside it (About above the overlay),
// drawn by that form too, at the kept form's place. The kept form is disabled while the
// other is shown modally, so its picture is all there is to see of it; a window manager
// that stacks the two its own way (a full-screen window above the windows kept on top)
// then hides nothing. Refreshed whenever the kept form could look different.
class HeldFormView : public QWidget {
public:
    static inline const QString name = QStringLiteral("heldFormView");

    HeldFormView(Form* held, Form* host) : QWidget(host), m_held(held)
    {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        held->installEventFilter(this);
        host->installEventFilter(this);
        refresh();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The host's own repaints (this view's included) are no news of the kept form.
        if (watched == parent() && event->type() != QEvent::Move && event->type() != QEvent::Resize)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::EnabledChange:
        case QEvent::UpdateRequest:
            if (!std::exchange(m_refreshPosted, true))
                QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    void refresh()
    {
        m_refreshPosted = false;
        if (!m_held || !m_held->isVisible() || m_held->isMinimized()) {
            hide();
            return;
        }
        m_picture = m_held->grab();
        setGeometry(QRect(parentWidget()->mapFromGlobal(geometryOnScreen(m_held).topLeft()), m_held->size()));
        show();
        update();
    }

    QPointer<Form> m_held;
    QPixmap m_picture;
    bool m_refreshPosted = false;
};

QAccessibleInterface* formAccessible(const QString&, QObject* object)
{
    auto* form = qobject_cast<Form*>(object);
    return form && form->isWindow() ? new FormAccessible(form) : nullptr;
}
} // namespace

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_layout->addWidget(m_client);
    setBorderStyle(BorderStyle::Dialog);
    static const bool accessibleInstalled = (QAccessible::installFactory(formAccessible), true);
    Q_UNUSED(accessibleInstalled);
}

Form::~Form() = default;

void Form::setClientSize(int width, int height)
{
    if (m_borderStyle == BorderStyle::Dialog) {
        m_client->setFixedSize(width, height);
        m_layout->setSizeConstraint(QLayout::SetFixedSize);
    } else {
        m_client->setMinimumSize(0, 0);
        m_client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(width, height);
    }
}

void Form::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    if (style == BorderStyle::Dialog) {
        if (g_frameFactory && !m_frame) {
            m_layout->removeWidget(m_client);
            m_frame = g_frameFactory(this, m_client);
            m_layout->addWidget(m_frame);
        }
        if (m_frame) {
            // The program draws the frame itself.
            setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        } else {
            // A fixed frame with a caption and only the close box.
            setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        }
    } else {
        removeFrame();
        m_layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    }
}

void Form::removeFrame()
{
    if (!m_frame)
        return;
    m_client->setParent(this);
    m_layout->addWidget(m_client);
    m_client->show();
    delete m_frame;
    m_frame = nullptr;
}

void Form::setFrameFactory(FrameFactory factory) { g_frameFactory = std::move(factory); }

void Form::setCaption(const QString& caption)
{
    m_caption = caption;
    // Under a drawn frame the window system's title of the main form is the program's
    // (what task bars show), never its caption.
    if (!m_frame || this != g_mainForm)
        setWindowTitle(caption);
    emit captionChanged(caption);
}

void Form::setAlphaBlendValue(int value)
{
    m_alphaBlendValue = qBound(0, value, 255);
    const bool blended = m_alphaBlendValue < 255;
    setAttribute(Qt::WA_TranslucentBackground, blended);
    m_client->setAutoFillBackground(blended);
    if (!blended) {
        m_client->setGraphicsEffect(nullptr);
        return;
    }
    if (auto* effect = dynamic_cast<AlphaBlendEffect*>(m_client->graphicsEffect()))
        effect->setValue(m_alphaBlendValue);
    else
        m_client->setGraphicsEffect(new AlphaBlendEffect(m_alphaBlendValue, m_client));
}

bool Form::onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void Form::minimize()
{
    m_minimized = true;
    showMinimized();
}

void Form::makeVisible()
{
    // The window system does not tell whether the user has restored the window
    // meanwhile: a window minimized by the program is mapped anew, which always
    // comes up restored.
    if (m_minimized && onWayland())
        hide();
    m_minimized = false;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

void Form::setModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone && m_modalLoop)
        m_modalLoop->exit();
}

int Form::showModal()
{
    QPointer<Form> previous = g_activeForm;
    m_modal = true;
    m_modalResult = mrNone;
    bool wasActive = false;
    {
        WindowDisabler disabler(this);
        show();
        activate(); // the activation event runs here, before the modal loop
        m_modalResult = mrNone;
        QEventLoop loop;
        m_modalLoop = &loop;
        while (m_modalResult == mrNone) {
            // After the application was told to end, event loops return at once.
            if (loop.exec() < 0 || QCoreApplication::closingDown()) {
                m_modalResult = mrCancel;
                break;
            }
        }
        m_modalLoop = nullptr;
        wasActive = g_activeForm == this;
        hide();
    }
    m_modal = false;
    // Activation goes back to the window that had it, unless that one is blocked by a
    // modal window still open (About, open when a reminder came): that one then, so that
    // no window manager leaves the blocked window above it.
    if (wasActive && previous && !previous->isEnabled())
        if (auto* modal = qobject_cast<Form*>(innermostModal()))
            previous = modal;
    if (wasActive && previous && previous != this && previous->isVisible())
        previous->activate();
    return m_modalResult;
}

void Form::closeForm()
{
    if (m_modal) {
        setModalResult(mrCancel);
        return;
    }
    hide();
    if (this == g_mainForm)
        Application::terminate();
}

void Form::activate()
{
    if (isVisible()) {
        raise();
        activateWindow();
    }
    becomeActive();
}

Form* Form::activeForm() { return g_activeForm; }
void Form::setMainForm(Form* form)
{
    g_mainForm = form;
    if (form && form->m_frame && !Application::title().isEmpty())
        form->setWindowTitle(Application::title());
}
Form* Form::mainForm() { return g_mainForm; }

void Form::becomeActive()
{
    if (g_activeForm == this)
        return;
    g_activeForm = this;
    emit activated();
}

bool Form::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // A disabled window never takes activation over (a window manager may still
        // focus it for a moment while a box above it closes).
        if (isEnabled())
            becomeActive();
        break;
    case QEvent::Hide:
        if (g_activeForm == this && !isVisible() && !property(kMappingAnew).toBool())
            g_activeForm = nullptr;
        break;
    default:
        // Placed before the window manager had framed it: placed again once if the frame
        // it got left it off centre (i3 states no frame and puts its frame where the window
        // was to be). Once: the user may move it.
        if (event->type() == framedEventType() && m_position != Position::Designed && isVisible() &&
            std::exchange(m_recheckPlace, false))
            placeFramed();
        break;
    }
    return QWidget::event(event);
}

void Form::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        chooseTranslucency();
        captureBeneath();
        prepareWindow();
    }
    const bool showing = visible && !isVisible();
    const bool hiding = !visible && isVisible();
    QWidget::setVisible(visible);
    if (showing)
        keepOnTopFormsAbove();
    if (hiding)
        releaseFormsAbove();
}

// A form kept on top that is open already stays above a form shown after it (the About
// window above the overlay): it belongs to that form while both are shown. A window
// manager may put a focused full-screen window above the windows kept on top, but not
// above the windows that belong to it. Told once this form is mapped, so that the window
// manager knows the new owner, and raised, so that it restacks the two.
void Form::keepOnTopFormsAbove()
{
    if (this == g_mainForm)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<Form*>(widget);
        if (!other || other == this || other == g_mainForm || !other->isVisible() ||
            !other->windowFlags().testFlag(Qt::WindowStaysOnTopHint) || other->m_heldAbove ||
            m_heldAbove == other)
            continue;
        other->m_heldAbove = this;
        setOwner(other, this);
        other->raise();
        // On Wayland the program knows no window's place on the screen, and the
        // compositor stacks a window mapped later above: the kept form is mapped anew
        // once this one has been drawn (and so mapped).
        if (m_boxesInside && !onWayland())
            new HeldFormView(other, this);
        if (onWayland())
            m_remapHeld = true;
    }
}

// Back to their usual owner, the main form, once this form is hidden.
void Form::releaseFormsAbove()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<Form*>(widget);
        if (!other || other->m_heldAbove != this)
            continue;
        other->m_heldAbove = nullptr;
        setOwner(other, g_mainForm);
    }
    qDeleteAll(findChildren<QWidget*>(HeldFormView::name, Qt::FindDirectChildrenOnly));
}

// What the window manager is told before the form is shown. Every form but the main one
// belongs to the main form (its owner): a dialog kept with it, off the task bar, which
// shows the program once, as the main form. A form the program frames itself gets from
// the window manager only the operations its frame offers.
void Form::prepareWindow()
{
    const bool main = this == g_mainForm;
    if (!main && m_borderStyle == BorderStyle::Dialog && windowType() != Qt::Dialog)
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    if (!main && g_mainForm) {
        g_mainForm->winId();
        winId();
        windowHandle()->setTransientParent(g_mainForm->windowHandle());
    }
    // The main window keeps the operations Qt gives it: narrowed, openbox refused the
    // move its drawn caption asks for.
    if (!main && windowFlags().testFlag(Qt::FramelessWindowHint)) {
        int functions = 0;
        if (m_borderStyle == BorderStyle::Dialog)
            functions = FunctionMove | FunctionClose | (main ? FunctionMinimize : 0);
        setWindowFunctions(this, functions);
    }
    if (!main)
        setSkipTaskbar(this);
}

void Form::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused push button, as Space does; with no button focused it
    // has no effect at window level (a form has no default button).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget());
            button && button->isVisible() && button->isEnabled() && button->window() == this) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void Form::closeEvent(QCloseEvent* event)
{
    // A disabled window takes no input, its close box included.
    event->ignore();
    if (isEnabled())
        closeForm();
}

void Form::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_position == Position::MainFormCenter || !m_positioned)
        applyPosition();
}

// A blended form's window has pixels of its own transparency only where the desktop
// composites windows when the window is made (the window system's window keeps it for
// life). Elsewhere the form is opaque and draws what lies beneath itself: a window with
// such pixels would gain nothing there, and on Windows each of its updates, even of a
// button's few pixels, hands the system the whole window's picture again.
void Form::chooseTranslucency()
{
    if (!testAttribute(Qt::WA_WState_Created))
        setAttribute(Qt::WA_TranslucentBackground, m_alphaBlendValue < 255 && desktopComposited());
}

// Where the form's window is opaque, what lies beneath a blended form is a picture of it
// taken just before the form is shown; the client area's blend then falls on that picture.
void Form::captureBeneath()
{
    m_beneath = QPixmap();
    if (m_alphaBlendValue == 255 || (desktopComposited() && testAttribute(Qt::WA_TranslucentBackground)))
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = geometry();
        m_beneath = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    }
}

void Form::paintEvent(QPaintEvent* event)
{
    m_drawn = true;
    if (std::exchange(m_remapHeld, false)) {
        QTimer::singleShot(0, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* other = qobject_cast<Form*>(widget);
                if (other && other->m_heldAbove == this && other->isVisible()) {
                    other->hide();
                    other->show();
                }
            }
        });
    }
    if (!m_beneath.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_beneath);
    }
    QWidget::paintEvent(event);
}

void Form::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_drawn = false;
    m_beneath = QPixmap(); // a screenful of pixels, of no use until the next show
    // Qt keeps the blend's last source drawing in its pixmap cache until the next one is
    // drawn (a screenful, for the overlay): a fresh effect lets it go with the old one.
    if (dynamic_cast<AlphaBlendEffect*>(m_client->graphicsEffect()))
        m_client->setGraphicsEffect(new AlphaBlendEffect(m_alphaBlendValue, m_client));
}

// The frame as the window manager put it, centred on the place's area, by the client's
// place (a window manager moves a mapped window's client where it is asked to).
void Form::placeFramed()
{
    const QRect area = placeArea();
    if (area.isNull())
        return;
    const QMargins frame = frameExtents(this);
    const QRect outer = geometryOnScreen(this).marginsAdded(frame);
    if (qAbs(outer.center().x() - area.center().x()) <= 2 && qAbs(outer.center().y() - area.center().y()) <= 2)
        return;
    QRect wanted(QPoint(), outer.size());
    wanted.moveCenter(area.center());
    setGeometry(QRect(wanted.topLeft() + QPoint(frame.left(), frame.top()), size()));
}

QRect Form::placeArea() const
{
    QRect area;
    if (m_position == Position::ScreenCenter) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    } else if (m_position == Position::MainFormCenter) {
        if (g_mainForm && g_mainForm != this && g_mainForm->isVisible())
            area = outerGeometryOnScreen(g_mainForm);
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    return area;
}

void Form::applyPosition()
{
    const QRect area = placeArea();
    if (area.isNull())
        return;
    m_positioned = true;
    m_recheckPlace = !isVisible() || !testAttribute(Qt::WA_Mapped);
    const QSize size = frameGeometry().size();
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace platform
