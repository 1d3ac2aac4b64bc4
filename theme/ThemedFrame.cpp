#include "ThemedFrame.h"

#include "platform/widgets/Form.h"
#include "platform/windowing/WindowSystem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

namespace theme {

ThemedFrame::ThemedFrame(platform::Form* form, QWidget* client, std::shared_ptr<const Looks> looks)
    : QWidget(form), m_form(form), m_looks(std::move(looks)) {
    setObjectName(QStringLiteral("ThemedFrame"));
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    const int border = m_looks->borderWidth;
    layout->setContentsMargins(border, m_looks->captionHeight, border, border);
    layout->setSpacing(0);
    client->setParent(this);
    layout->addWidget(client);
    client->show();
    connect(form, &platform::Form::captionChanged, this, [this] { update(captionRect()); });
    form->installEventFilter(this);
}

QRect ThemedFrame::captionRect() const {
    return {0, 0, width(), m_looks->captionHeight};
}

QRect ThemedFrame::closeButtonRect() const {
    return {width() - m_looks->borderWidth - m_looks->captionButtonWidth, 0,
            m_looks->captionButtonWidth, m_looks->captionButtonHeight};
}

bool ThemedFrame::activeLook() const {
    return window()->isActiveWindow();
}

bool ThemedFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ThemedFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int border = m_looks->borderWidth;
    // The client background is the theme's, whatever the window declares.
    painter.fillRect(QRect(border, m_looks->captionHeight, width() - 2 * border,
                           height() - m_looks->captionHeight - border),
                     m_looks->window);
    paintCaption(painter, activeLook());
    paintBorders(painter);
}

void ThemedFrame::paintCaption(QPainter& painter, bool active) {
    const Looks& looks = *m_looks;
    const QRect bar = captionRect();
    const QColor top = active ? looks.captionActiveTop : looks.captionInactiveTop;
    const QColor bottom = active ? looks.captionActiveBottom : looks.captionInactiveBottom;
    // First and last colours exactly on the first and last rows.
    QLinearGradient gradient(0, bar.top() + 0.5, 0, bar.bottom() + 0.5);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(bar, gradient);

    const QRect close = closeButtonRect();
    const QRect text(looks.captionTextIndent, 0, close.left() - looks.captionTextIndent - 2,
                     bar.height());
    painter.setFont(active ? looks.captionFont : looks.captionFontInactive);
    painter.setPen(active ? looks.captionText : looks.captionTextInactive);
    const QString caption = m_form ? m_form->caption() : QString();
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_closeHot || m_closePressed) {
        QRectF square(0, 0, close.width() - 2, close.width() - 2);
        square.moveCenter(QRectF(close).center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_closePressed ? looks.glyphBackPressed : looks.glyphBackHot);
        painter.drawRoundedRect(square, 3, 3);
    }
    // The glyph: a cross of 8 x 8 pixels in the middle of the button.
    const QPointF c = QRectF(close).center();
    QPen pen(active ? looks.glyph : looks.glyphInactive, 1.6);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
    painter.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
    painter.restore();
}

void ThemedFrame::paintBorders(QPainter& painter) {
    const Looks& looks = *m_looks;
    const int border = looks.borderWidth;
    const int top = looks.captionHeight;
    const int w = width();
    const int h = height();
    painter.fillRect(0, top, border, h - top, looks.border);
    painter.fillRect(w - border, top, border, h - top, looks.border);
    painter.fillRect(0, h - border, w, border, looks.border);
    // The lighter outer edge, its outermost line darker again.
    painter.fillRect(1, top, 1, h - top - 1, looks.borderEdge);
    painter.fillRect(w - 2, top, 1, h - top - 1, looks.borderEdge);
    painter.fillRect(1, h - 2, w - 2, 1, looks.borderEdge);
    painter.fillRect(0, top, 1, h - top, looks.borderOutermost);
    painter.fillRect(w - 1, top, 1, h - top, looks.borderOutermost);
    painter.fillRect(0, h - 1, w, 1, looks.borderOutermost);
}

void ThemedFrame::setCloseHot(bool hot) {
    if (m_closeHot == hot)
        return;
    m_closeHot = hot;
    update(closeButtonRect());
}

void ThemedFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !captionRect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (closeButtonRect().contains(event->position().toPoint())) {
        m_closePressed = true;
        update(closeButtonRect());
        return;
    }
    // A press on the caption bar of an inactive window activates it, as on a window
    // manager's own caption; the move below takes the pointer, so no click reaches the
    // window manager. An active window is left alone: asking again for activation just
    // before the move made openbox drop the move.
    if (!window()->isActiveWindow()) {
        window()->raise();
        window()->activateWindow();
    }
    // A click, released before it got here, moves nothing: the window manager would
    // wait for a release that already came, keep the keyboard, and leave the window
    // drawn inactive until the next click.
    if (!platform::leftButtonDown())
        return;
    // The window system's own move; where it has none, the frame moves the window.
    QWindow* handle = window()->windowHandle();
    if (!handle || !handle->startSystemMove()) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - window()->pos();
    }
}

void ThemedFrame::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    setCloseHot(closeButtonRect().contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void ThemedFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    if (m_closePressed) {
        m_closePressed = false;
        update(closeButtonRect());
        // As the window system's close box does.
        if (closeButtonRect().contains(event->position().toPoint()))
            window()->close();
    }
}

void ThemedFrame::leaveEvent(QEvent* event) {
    setCloseHot(false);
    QWidget::leaveEvent(event);
}

} // namespace theme
