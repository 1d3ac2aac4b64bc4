#include "MessageBox.h"

#include "Form.h"
#include "Modality.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

namespace platform {

namespace {

QPointer<QStyle> g_messageBoxStyle;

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

QString plainLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// A text taller than half the screen is shown in a scrolling view of that height, so
// that the box and its buttons stay on the screen.
void fitTextToScreen(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen();
    if (!label || !grid || !screen)
        return;
    const QRect area = screen->availableGeometry();
    const int width = qMin(500, area.width() * 3 / 5);
    const int limit = area.height() / 2;
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, width, 1 << 24),
                                                           Qt::TextWordWrap, label->text());
    if (needed.height() <= limit)
        return;
    auto* view = new QLabel(label->text());
    view->setObjectName(QStringLiteral("MessageBoxText"));
    view->setTextFormat(Qt::PlainText);
    view->setWordWrap(true);
    view->setTextInteractionFlags(label->textInteractionFlags());
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(&box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(view);
    scroll->setFixedSize(width, limit);
    // The box's own label keeps the text (the box's text() reads it) but is not shown.
    grid->replaceWidget(label, scroll);
    label->hide();
}

} // namespace

WindowDisabler::WindowDisabler(const QWidget* except)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible() || !w->isEnabled())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        w->setEnabled(false);
        m_disabled.append(w);
    }
}

WindowDisabler::~WindowDisabler()
{
    for (const auto& w : std::as_const(m_disabled))
        if (w)
            w->setEnabled(true);
}

void setMessageBoxStyle(QStyle* style) { g_messageBoxStyle = style; }

int messageBox(const QString& text, const QString& title, MessageIcon icon,
               MessageButtons buttons, QWidget* owner)
{
    if (!owner)
        owner = Form::activeForm();
    if (owner && !owner->isVisible())
        owner = nullptr;

    const PixmapCacheOff uncached; // declared before the box: outlives it
    QMessageBox box;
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
    fitTextToScreen(box);
    if (g_messageBoxStyle) {
        // A widget's own style does not pass to its children: give it to each.
        box.setStyle(g_messageBoxStyle);
        for (QWidget* child : box.findChildren<QWidget*>())
            child->setStyle(g_messageBoxStyle);
        box.setPalette(g_messageBoxStyle->standardPalette());
    }
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);

    int result = IdCancel;
    {
        // Qt's own modality would also block a window shown while the box is open
        // (the main window brought back from the tray); disable exactly the open ones.
        WindowDisabler disabler(&box);
        box.winId();
        if (owner)
            box.windowHandle()->setTransientParent(owner->window()->windowHandle());
        QEventLoop loop;
        bool answered = false;
        QObject::connect(&box, &QMessageBox::finished, &loop, [&] {
            answered = true;
            loop.quit();
        });
        box.show();
        box.raise();
        box.activateWindow();
        loop.exec();
        box.hide();

        // Not answered: the application is ending and took every event loop with it.
        if (answered) {
            const QAbstractButton* clicked = box.clickedButton();
            if (buttons == MessageButtons::Ok)
                result = IdOk; // OK, Enter, Esc and the close box alike
            else if (buttons == MessageButtons::Close)
                result = IdClose;
            else
                result = clicked == box.button(QMessageBox::Yes) ? IdYes : IdNo;
        }
    }
    // As on closing any owned box, activation returns to the owner.
    if (auto* form = qobject_cast<Form*>(owner); form && form->isVisible())
        form->activate();
    return result;
}

} // namespace platform
