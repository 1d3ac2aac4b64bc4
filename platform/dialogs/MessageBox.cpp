#include "MessageBox.h"

#include "platform/widgets/Form.h"
#include "platform/dialogs/MessageBoxText.h"
#include "platform/windowing/Modality.h"
#include "platform/windowing/WindowSystem.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpacerItem>
#include <QStringTokenizer>
#include <QStyle>
#include <QTextLayout>
#include <QWindow>

#include <utility>

namespace platform {

namespace {

QPointer<QStyle> g_messageBoxStyle;
QPalette g_messageBoxPalette;

// The pictures the style and the icons cache while a box is drawn are keyed by the
// palettes and pixmaps of its widgets, new with every box, and Qt keeps every key it has
// cached under for the life of the program: boxes are drawn without that cache, so many
// reminders leave nothing behind. Nested boxes restore the limit in turn.
class PixmapCacheOff {
public:
    PixmapCacheOff() : m_limit(QPixmapCache::cacheLimit()) { QPixmapCache::setCacheLimit(0); }
    ~PixmapCacheOff() { QPixmapCache::setCacheLimit(m_limit); }
    PixmapCacheOff(const PixmapCacheOff&) = delete;
    PixmapCacheOff& operator=(const PixmapCacheOff&) = delete;

private:
    int m_limit;
};

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A widget's own style does not pass to its children: give it to each.
void applyBoxStyle(QWidget& root)
{
    root.setStyle(g_messageBoxStyle);
    for (QWidget* child : root.findChildren<QWidget*>())
        child->setStyle(g_messageBoxStyle);
}

QString plainLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Whether the box's own label can show the text: no taller than `height` at `width`,
// and no word wider than a line, which the label would not break. Measures at most a
// few screenfuls: a longer text never fits.
bool labelFits(const QString& text, const QFont& font, int width, int height)
{
    constexpr qsizetype MostShownByLabel = 8192;
    if (text.size() > MostShownByLabel)
        return false;
    const int spacing = QFontMetrics(font).lineSpacing();
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    int used = 0;
    for (const QStringView paragraph : QStringTokenizer(text, u'\n')) {
        QTextLayout layout(paragraph.toString(), font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            used += spacing;
            if (used > height || line.naturalTextWidth() > width)
                return false;
        }
        layout.endLayout();
    }
    return true;
}

// A text taller than half the screen, or with a word wider than the box, is shown in a
// scrolling view of that height that lays out only what is in view, so that the box
// and its buttons stay on the screen and come up at once however long the text is.
void fitTextToScreen(QMessageBox& box, const QRect& area)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!label || !grid)
        return;
    // Narrow enough that the box stays within the width up to which Qt lets the hidden
    // label be (beyond it Qt would lay the whole text out in it).
    const int width = qMax(100, qMin(500, area.width() / 2 - 100));
    const int height = area.height() / 2;
    if (labelFits(label->text(), label->font(), width, height))
        return;
    auto* view = new MessageBoxText(label->text(), &box);
    view->setFont(label->font());
    if (g_messageBoxStyle)
        applyBoxStyle(*view);
    // Whole lines, none cut in half at the bottom; as few as the text needs when a word
    // too wide for the label, not the length, brought it here.
    const int mostLines = qMax(1, height / view->fontMetrics().lineSpacing());
    LineBreaker lines(view->text(), view->font(), MessageBoxText::lineWidth(width));
    lines.breakUntil(mostLines + 1);
    const bool scrolls = !lines.complete() || lines.lineCount() > mostLines;
    if (!scrolls)
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFixedSize(width, int(scrolls ? mostLines : lines.lineCount()) * view->fontMetrics().lineSpacing());
    // The box's own label keeps the text (the box's text() reads it) but is not shown.
    delete grid->replaceWidget(label, view);
    label->hide();
}

// The width a window manager's title bar needs for the title. Title bars draw it in the
// desktop's title font, often larger than a window's text and often bold, beside buttons
// (window menu, minimize, maximize, close) about as wide as the bar is tall, and many
// centre it, so the buttons on one side take as much room again on the other. Estimated
// generously, with no knowledge of the window manager at hand: the desktop's title font
// at least 11 points, and room for three buttons on each side of the title, which also
// covers a bold face's wider letters. The face is the desktop's own, not made bold here:
// a bold face of its own would be one more font file held for every box.
QFont titleFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(qMax(font.pointSizeF(), 11.0));
    else
        font.setPixelSize(qMax(font.pixelSize(), 15));
    return font;
}
int titleBarHeight() { return QFontMetrics(titleFont()).height() + 8; }

int titleBarWidth(const QString& title)
{
    return QFontMetrics(titleFont()).horizontalAdvance(title) + 6 * titleBarHeight();
}

// A row of its own under the box's content, as wide as the title bar needs: the box
// takes that width at the least. Not wider than `most`.
void keepTitleInView(QMessageBox& box, int most)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = qMin(titleBarWidth(box.windowTitle()), most) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(qMax(0, width), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// A box that comes up centred on its owner, frame included: a dialog kept with its owner
// that the window manager may neither minimize nor maximize.
//
// On Wayland the box draws its own frame: a title bar with the title and a close button,
// and a thin border. The frame Qt draws there when the compositor draws none always
// offers minimize and maximize, whatever the box allows.
//
// Inside a host form (see Form::setBoxesInside) the box is a part of that form, with the
// same drawn frame, centred in it.
class OwnedBox : public QMessageBox {
public:
    OwnedBox(QWidget* owner, Form* host)
        : m_owner(owner), m_host(host), m_drawnFrame(host || Form::onWayland())
    {
        if (m_host) {
            setParent(m_host, Qt::Widget);
            setContentsMargins(1, titleBarHeight(), 1, 1);
            setAutoFillBackground(true);
            m_host->installEventFilter(this);
        } else if (m_drawnFrame) {
            // Alone: Qt drops it from flags that name buttons of a frame.
            setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
            setContentsMargins(1, titleBarHeight(), 1, 1);
        } else {
            setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        }
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // the box has its final size from here on
        m_margins = m_drawnFrame ? QMargins() : expectedFrameMargins(this);
        place();
    }

    void paintEvent(QPaintEvent* event) override
    {
        QMessageBox::paintEvent(event);
        if (m_drawnFrame)
            paintFrame();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        if (!m_drawnFrame || event->button() != Qt::LeftButton || at.y() >= titleBarHeight()) {
            QMessageBox::mousePressEvent(event);
            return;
        }
        m_closePressed = closeButtonRect().contains(at);
        if (!m_closePressed && windowHandle())
            windowHandle()->startSystemMove();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool pressed = std::exchange(m_closePressed, false);
        if (pressed && event->button() == Qt::LeftButton &&
            closeButtonRect().contains(event->position().toPoint())) {
            close(); // as the window system's close box does
            return;
        }
        QMessageBox::mouseReleaseEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible())
            place();
        return QMessageBox::eventFilter(watched, event);
    }

    bool event(QEvent* event) override
    {
        // A box inside a host hears of the host's activation as its child.
        const QEvent::Type type = event->type();
        if (m_drawnFrame && (type == QEvent::ActivationChange || type == QEvent::WindowActivate ||
                             type == QEvent::WindowDeactivate))
            update(0, 0, width(), titleBarHeight());
        const bool result = QMessageBox::event(event);
        // Once the window manager has framed the box: its frame, as it states it or as the
        // X tree shows it, if it is not the one expected, and its place, if it chose one of
        // its own (metacity puts a dialog beside the windows it would cover). A few tries,
        // no more, and none once the framed box stood where it was put: the user may move
        // it. Not settled before it is framed: a manager that tells no frame in advance
        // (fluxbox) moves the box once more as it frames it.
        const bool framed = type == framedEventType();
        if (framed)
            m_framed = true;
        if ((type == QEvent::Move || framed) && !m_drawnFrame && windowHandle() && m_tries < 3 && !m_settled) {
            const QMargins frame = frameExtents(this);
            if (!frame.isNull() || expectedFrameMargins(this).isNull()) {
                if (frame != m_margins) {
                    m_margins = frame;
                    ++m_tries;
                    place();
                } else if (geometryOnScreen(this).topLeft() != m_wanted) {
                    ++m_tries;
                    place();
                } else if (m_framed) {
                    m_settled = true;
                }
            }
        }
        return result;
    }

private:
    void place()
    {
        if (m_host) {
            placeInHost();
            return;
        }
        const QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = m_owner ? outerGeometryOnScreen(m_owner->window()) : screen->availableGeometry();
        const QRect bounds = screen->availableGeometry();
        const QSize outer = size().grownBy(m_margins);
        QPoint topLeft(area.x() + (area.width() - outer.width()) / 2,
                       area.y() + (area.height() - outer.height()) / 2);
        // Whole on the screen where it fits.
        topLeft.setX(qMax(bounds.left(), qMin(topLeft.x(), bounds.right() + 1 - outer.width())));
        topLeft.setY(qMax(bounds.top(), qMin(topLeft.y(), bounds.bottom() + 1 - outer.height())));
        m_wanted = topLeft + QPoint(m_margins.left(), m_margins.top());
        setGeometry(QRect(m_wanted, size()));
    }

    // Centred in the host, unless a window of the program kept above the host (About)
    // stands there: then just below it, or else just above it, so that both are seen.
    void placeInHost()
    {
        QRect box(QPoint(), size());
        box.moveCenter(m_host->rect().center());
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == m_host || !window->isVisible() || window->isMinimized() ||
                !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                continue;
            const QRect outer = outerGeometryOnScreen(window);
            const QRect above(m_host->mapFromGlobal(outer.topLeft()), outer.size());
            if (!above.intersects(box))
                continue;
            constexpr int gap = 12;
            if (above.bottom() + gap + box.height() <= m_host->height())
                box.moveTop(above.bottom() + 1 + gap);
            else if (above.top() - gap - box.height() >= 0)
                box.moveBottom(above.top() - 1 - gap);
        }
        move(box.topLeft());
    }

    QRect closeButtonRect() const
    {
        const int bar = titleBarHeight();
        return {width() - 1 - bar, 0, bar, bar};
    }

    void paintFrame()
    {
        QPainter painter(this);
        const bool active = isActiveWindow();
        const QPalette& colours = palette();
        const int bar = titleBarHeight();
        painter.fillRect(0, 0, width(), bar, colours.color(QPalette::Window).darker(active ? 118 : 106));
        const QColor text = colours.color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        painter.setPen(text);
        painter.setFont(titleFont());
        // Centred on the bar, clear of the close button; the box is wide enough for it.
        const QRect close = closeButtonRect();
        const int side = width() - close.left();
        painter.drawText(QRect(side, 0, width() - 2 * side, bar), Qt::AlignCenter | Qt::TextSingleLine,
                         windowTitle());
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(text, 1.6);
        painter.setPen(pen);
        const QPointF c = QRectF(close).center();
        const qreal arm = bar / 6.0;
        painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(colours.color(QPalette::Dark));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
    }

    QPointer<QWidget> m_owner;
    QPointer<Form> m_host;
    const bool m_drawnFrame;
    QMargins m_margins;
    QPoint m_wanted;
    int m_tries = 0;
    bool m_settled = false;
    bool m_framed = false;
    bool m_closePressed = false;
};

// Shows the box and loops until it is answered; the answer.
template <typename Show>
int runBox(QMessageBox& box, MessageButtons buttons, Show show)
{
    QEventLoop loop;
    bool answered = false;
    QObject::connect(&box, &QMessageBox::finished, &loop, [&] {
        answered = true;
        loop.quit();
    });
    show();
    loop.exec();
    box.hide();
    // Not answered: the application is ending and took every event loop with it.
    if (!answered)
        return IdCancel;
    if (buttons == MessageButtons::Ok)
        return IdOk; // OK, Enter, Esc and the close box alike
    if (buttons == MessageButtons::Close)
        return IdClose;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? IdYes : IdNo;
}

} // namespace

void setMessageBoxStyle(QStyle* style)
{
    g_messageBoxStyle = style;
    if (style)
        g_messageBoxPalette = style->standardPalette();
}

int messageBox(const QString& text, const QString& title, MessageIcon icon,
               MessageButtons buttons, QWidget* owner)
{
    if (!owner)
        owner = Form::activeForm();
    if (!owner || !owner->isVisible())
        owner = Form::mainForm();
    if (owner && !owner->isVisible())
        owner = nullptr;

    auto* host = qobject_cast<Form*>(owner ? owner->window() : nullptr);
    if (host && !host->boxesInside())
        host = nullptr;

    const PixmapCacheOff uncached; // declared before the box: outlives it
    // On the heap: a box drawn in its host is the host's child, and the program may end
    // from inside the box's loop (the session's end, the tray's Exit) by destroying the
    // host, which then deletes the box; a box on this stack would be freed as if on the heap.
    const QPointer<OwnedBox> made = new OwnedBox(owner, host);
    const auto release = qScopeGuard([made] { delete made.data(); });
    OwnedBox& box = *made;
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(plainLines(text));
    box.setIcon(toQtIcon(icon));
    if (buttons == MessageButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    } else if (buttons == MessageButtons::Close) {
        box.setStandardButtons(QMessageBox::Close);
        box.setDefaultButton(QMessageBox::Close);
        box.setEscapeButton(QMessageBox::Close);
    } else {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    if (g_messageBoxStyle)
        applyBoxStyle(box);
    QPalette colours = g_messageBoxStyle ? g_messageBoxPalette : QApplication::palette(&box);
    if (host) {
        // A box's own look, not its host's colours and font: every colour is the box's
        // own, none taken over from the host as a child's otherwise would be.
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (int role = 0; role < QPalette::NColorRoles; ++role)
                colours.setBrush(QPalette::ColorGroup(group), QPalette::ColorRole(role),
                                 colours.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
        box.setFont(QApplication::font(&box));
        box.setAccessibleName(title);
    }
    if (g_messageBoxStyle || host)
        box.setPalette(colours);
    // After the style: a new style makes the box lay out its content anew.
    if (const QScreen* screen = (owner ? owner : &box)->screen()) {
        const QRect area = screen->availableGeometry();
        fitTextToScreen(box, area);
        keepTitleInView(box, area.width() / 2);
    }
    if (!host && owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);

    int result = IdCancel;
    if (host) {
        // The host stays the one window that takes input; the program's other windows
        // refuse it, as under any box.
        WindowDisabler disabler(host);
        result = runBox(box, buttons, [&] {
            box.show();
            box.raise();
            if (QPushButton* button = box.defaultButton())
                button->setFocus(Qt::ActiveWindowFocusReason);
            host->activateWindow();
        });
    } else {
        // Qt's own modality would also block a window shown while the box is open
        // (the main window brought back from the tray); disable exactly the open ones.
        WindowDisabler disabler(&box);
        // Nor would it let a disabled window take the focus the window manager gives it,
        // which is how a box the window manager minimized comes back. Not under Wayland,
        // which can't bring a minimized window back, and where Qt decorates a box that
        // is not modal with a frame of its own around the one the box draws.
        if (!Form::onWayland())
            box.setWindowModality(Qt::NonModal);
        box.winId();
        if (owner)
            box.windowHandle()->setTransientParent(owner->window()->windowHandle());
        // A task bar that lists dialogs (icewm) would show the box as a second program.
        setSkipTaskbar(&box);
        setModalState(&box);
        result = runBox(box, buttons, [&] {
            box.show();
            box.raise();
            box.activateWindow();
        });
    }
    // As on closing any owned box, activation returns to the owner.
    if (auto* form = qobject_cast<Form*>(owner); form && form->isVisible())
        form->activate();
    return result;
}

} // namespace platform
