/*
 * Paints push buttons, check boxes, edit fields, spin boxes, tool tips and focus rectangles from
 * one shared, read-only set of looks, and hands other elements to the wrapped base style. Qt
 * enters through the draw overrides, and the base style calls back into them for the parts of a
 * larger control. Push buttons and spin box buttons both end in drawFace, edit fields and framed
 * spin boxes in drawEditFrame. Nothing is remembered between calls: each look is picked from the
 * option's state flags, with enabled() deciding what counts as disabled. Helpers that change the
 * painter save and restore it, so callers can draw on with their own settings.
 */
#include "ThemedStyle.h"

#include "platform/windowing/Modality.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace theme {

namespace {

// A control of a window that a modal window disabled keeps its look: only its input is
// refused.
bool enabled(const QStyleOption* option, const QWidget* widget) {
    // The flag is tested first, so the modal lookup runs just for controls that Qt reports as
    // disabled.
    return (option->state & QStyle::State_Enabled) || platform::disabledByModal(widget);
}

// A vertical gradient whose first and last colours fall exactly on the first and last
// pixel rows of the span.
QLinearGradient rowGradient(int firstRow, int lastRow, const QColor& top, const QColor& bottom) {
    // The half pixel puts the gradient's ends on the centres of the two rows, where colours are
    // sampled. For rows 0 to 9 it runs from 0.5 to 9.5, so row 0 is purely top and row 9 purely
    // bottom.
    QLinearGradient gradient(0, firstRow + 0.5, 0, lastRow + 0.5);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void drawArrow(QPainter* painter, const QRect& rect, bool up, const QColor& color) {
    // A small solid triangle, 7 wide and 4 high, centred in the button.
    const QPoint c = rect.center();
    // Direction in which the tip points: y grows downwards, so 1 is down and -1 is up.
    const int dy = up ? -1 : 1;
    painter->save();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (ratio == 1.0) {
        // On the pixel grid: rows of 1, 3, 5 and 7 pixels.
        QPolygon triangle;
        // With a centre row of 10, a down arrow has its base on row 8 and its tip on row 11; an up
        // arrow has its base on row 12 and its tip on row 9. The outline pen covers the corner
        // pixels, which gives 4 rows.
        triangle << QPoint(c.x() - 3, c.y() - 2 * dy) << QPoint(c.x() + 3, c.y() - 2 * dy)
                 << QPoint(c.x(), c.y() + 1 * dy);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(color);
        painter->setBrush(color);
        painter->drawPolygon(triangle);
    } else {
        // At other scales the same outline as a shape with smooth edges, so that it stays
        // a clean triangle rather than the pixel rows enlarged or unevenly rounded.
        const qreal base = up ? c.y() + 3.0 : c.y() - 2.0;
        // These are pixel edges, not pixel indexes, so the shape covers the same area as the grid
        // version. A down arrow around row 10 spans y 8 to 12, which is rows 8 to 11; likewise x
        // runs from -3 to +4 to be 7 wide, with the tip at +0.5.
        const qreal tip = up ? c.y() - 1.0 : c.y() + 2.0;
        const QPointF triangle[] = {QPointF(c.x() - 3.0, base), QPointF(c.x() + 4.0, base),
                                    QPointF(c.x() + 0.5, tip)};
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawPolygon(triangle, 3);
    }
    painter->restore();
}

} // namespace

// The proxy base class takes ownership of base and makes it call back here for sub-elements.
ThemedStyle::ThemedStyle(std::shared_ptr<const Looks> looks, QStyle* base)
    : QProxyStyle(base), m_looks(std::move(looks)) {
    setObjectName(QStringLiteral("ThemedStyle"));
}

QPalette ThemedStyle::standardPalette() const {
    return m_looks->palette(baseStyle()->standardPalette());
}

void ThemedStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // The hot look needs to know when the mouse is over a control.
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
}

int ThemedStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const {
    // The indicator size must match what drawCheckIndicator paints, since that draws checkSize
    // pixels whatever rectangle it is given. The zero shifts keep a button's label still while
    // pressed; the face alone shows the press.
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return m_looks->checkSize;
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void ThemedStyle::drawFace(QPainter* painter, const QRect& rect, const Face& face,
                           bool pressed) const {
    // Below 3 pixels the outline on both sides leaves no interior to fill.
    if (rect.width() < 3 || rect.height() < 3)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The corners keep their size whatever the size of the face.
    const qreal radius = qMin<qreal>(m_looks->buttonRadius, qMin(rect.width(), rect.height()) / 2.0);
    painter->setPen(QPen(face.outline, 1));
    // The gradient skips the first and last rows, which the outline covers.
    painter->setBrush(rowGradient(rect.top() + 1, rect.bottom() - 1, face.top, face.bottom));
    // A 1 pixel pen is centred on its path, so moving in by half a pixel makes straight edges fill
    // whole pixels instead of blurring over two.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (pressed) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(m_looks->buttonPressedTopLine);
        // Keeps the line clear of the rounded corners, and at least off the side outlines.
        const int inset = qMax(1, int(radius));
        painter->drawLine(rect.left() + inset, rect.top() + 1, rect.right() - inset,
                          rect.top() + 1);
    }
    painter->restore();
}

void ThemedStyle::drawEditFrame(QPainter* painter, const QRect& rect, bool on) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Two nested 1 pixel lines surround the field, hence the inset of 2. In a rectangle 20 pixels
    // wide they take columns 0 and 19, then 1 and 18, leaving 2 to 17 for the field.
    painter->fillRect(rect.adjusted(2, 2, -2, -2),
                      on ? m_looks->editField : m_looks->editFieldDisabled);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(m_looks->editOuterLine);
    // drawRect with a 1 pixel pen covers one pixel more than the rectangle's width and height, so
    // both are reduced by one to stay inside.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(m_looks->editOutline);
    painter->drawRect(rect.adjusted(1, 1, -2, -2));
    painter->restore();
}

void ThemedStyle::drawCheckIndicator(QPainter* painter, const QStyleOption* option,
                                     const QWidget* widget) const {
    const int size = m_looks->checkSize;
    QRect box(0, 0, size, size);
    box.moveCenter(option->rect.center());
    // A partly checked box gets the same tick as a checked one.
    const bool on = option->state & (State_On | State_NoChange);
    const bool live = enabled(option, widget);
    const Face& face = on ? (live ? m_looks->ticked : m_looks->tickedDisabled)
                          : (live ? m_looks->unticked : m_looks->untickedDisabled);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The box is filled flat with the face's top colour; no gradient is used here.
    painter->fillRect(box.adjusted(1, 1, -1, -1), face.top);
    painter->setPen(face.outline);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    if (on) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(live ? m_looks->tick : m_looks->tickDisabled, 2.0);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        const QPointF o = box.topLeft();
        // The tick is laid out on a 16 by 16 grid and scaled. At size 12 the factor is 0.75, so
        // the grid point (4, 8) lands on (3, 6).
        const qreal s = size / 16.0;
        const QPointF tick[] = {o + QPointF(4 * s, 8 * s), o + QPointF(7 * s, 11 * s),
                                o + QPointF(12 * s, 5 * s)};
        painter->drawPolyline(tick, 3);
    }
    painter->restore();
}

void ThemedStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_IndicatorCheckBox:
        drawCheckIndicator(painter, option, widget);
        return;
    case PE_PanelLineEdit:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            // Without a line width just the field is filled, leaving any frame to the surrounding
            // control.
            if (frame->lineWidth > 0)
                drawEditFrame(painter, option->rect, enabled(option, widget));
            else
                painter->fillRect(option->rect,
                                  enabled(option, widget) ? m_looks->editField : m_looks->editFieldDisabled);
        }
        return;
    case PE_FrameLineEdit:
        drawEditFrame(painter, option->rect, enabled(option, widget));
        return;
    case PE_PanelTipLabel: {
        painter->save();
        painter->setPen(m_looks->hintOutline);
        painter->setBrush(rowGradient(option->rect.top(), option->rect.bottom(), m_looks->hintTop,
                                      m_looks->hintBottom));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    case PE_FrameFocusRect:
        // Only after the keyboard moved the focus, as a dotted line.
        if (option->state & State_KeyboardFocusChange) {
            painter->save();
            painter->setPen(QPen(option->palette.color(QPalette::WindowText), 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
        return;
    case PE_PanelButtonCommand: {
        // State_On keeps a toggled button looking pressed after the mouse is released.
        const bool pressed = option->state & (State_Sunken | State_On);
        // A window under a modal one takes no input: the pointer does not light its
        // buttons up (the one that opened the modal window stayed lit until it closed).
        const bool hot = (option->state & State_MouseOver) && !platform::disabledByModal(widget);
        // The order sets the precedence: disabled beats pressed, and pressed beats hot.
        const Face& face = !enabled(option, widget) ? m_looks->buttonDisabled
                           : pressed                ? m_looks->buttonPressed
                           : hot                    ? m_looks->buttonHot
                                                    : m_looks->buttonNormal;
        drawFace(painter, option->rect, face, pressed && enabled(option, widget));
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ThemedStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    // The bevel is reduced to the themed panel, so anything else the base style would add to it is
    // not drawn.
    if (element == CE_PushButtonBevel) {
        drawPrimitive(PE_PanelButtonCommand, option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ThemedStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (control != CC_SpinBox || !spin) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Must come before the buttons, because it fills the whole control and would paint over them.
    if (spin->frame)
        drawEditFrame(painter, option->rect, enabled(option, widget));
    else
        painter->fillRect(option->rect, m_looks->editField);
    if (spin->buttonSymbols == QAbstractSpinBox::NoButtons)
        return;
    for (const SubControl part : {SC_SpinBoxUp, SC_SpinBoxDown}) {
        const bool up = part == SC_SpinBoxUp;
        // Each button is judged alone: at the maximum, the up button turns grey while the down
        // button stays live.
        const bool live =
            enabled(option, widget) && (spin->stepEnabled & (up ? QAbstractSpinBox::StepUpEnabled
                                                        : QAbstractSpinBox::StepDownEnabled));
        // The pointer state belongs to the whole control; this narrows it to the button the
        // pointer is on.
        const bool active = spin->activeSubControls == part;
        const bool pressed = live && active && (option->state & State_Sunken);
        const bool hot = live && active && (option->state & State_MouseOver);
        const Face& face = !live     ? m_looks->buttonDisabled
                           : pressed ? m_looks->buttonPressed
                           : hot     ? m_looks->buttonHot
                                     : m_looks->buttonNormal;
        // The base style decides where the buttons lie, so the painted areas agree with those that
        // take clicks.
        const QRect rect = subControlRect(CC_SpinBox, option, part, widget);
        drawFace(painter, rect, face, pressed);
        drawArrow(painter, rect, up, live ? m_looks->arrow : m_looks->arrowDisabled);
    }
}

} // namespace theme
