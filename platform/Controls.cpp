/*
 * Small widgets: a filled rectangle, a picture, a clickable plain-text label, a check box with a
 * callback and a date-time editor that eases typing. The setters of the two painted widgets store
 * the new state and call update(), so drawing happens later in paintEvent(). The editor watches
 * its inner line edit through an event filter and carries one flag from key press to key press.
 */
#include "Controls.h"

#include "ErrorReport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::setBrushColor(const QColor& color)
{
    m_color = color;
    // NoRole makes brushColor() return m_color; any other role takes the colour from the current
    // palette at each paint.
    m_role = QPalette::NoRole;
    update();
}

void Shape::setBrushRole(QPalette::ColorRole role)
{
    m_role = role;
    update();
}

QColor Shape::brushColor() const
{
    return m_role == QPalette::NoRole ? m_color : palette().color(m_role);
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), brushColor());
}

Image::Image(QWidget* parent) : QWidget(parent) {}

void Image::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

// A missing picture is created white at the widget's present size; later resizing leaves it as it
// is. Nothing here schedules a repaint, so call update() after drawing on it.
QImage& Image::canvas()
{
    if (m_picture.isNull()) {
        m_picture = QImage(size(), QImage::Format_RGB32);
        m_picture.fill(Qt::white);
    }
    return m_picture;
}

void Image::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_picture);
}

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

void Label::setCaption(const QString& caption)
{
    setText(caption);
    if (m_autoSize)
        resize(sizeHint());
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    // toggled also fires when code changes the state, so onClick runs then too.
    connect(this, &QCheckBox::toggled, this, [this] {
        if (onClick)
            guarded(onClick);
    });
}

QFont pixelFont(const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

Label* makeLabel(QWidget* parent, const char* name, const QString& caption, QPoint at)
{
    auto* label = new Label(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->move(at);
    // The constructor sets the text without resizing; this applies m_autoSize.
    label->setCaption(caption);
    return label;
}

TimePicker::TimePicker(QWidget* parent) : QDateTimeEdit(parent)
{
    lineEdit()->installEventFilter(this);
}

bool TimePicker::eventFilter(QObject* watched, QEvent* event)
{
    // On release the press has already placed the cursor, and with it the current
    // field; a drag that selected text itself is left alone.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return QDateTimeEdit::eventFilter(watched, event);
}

void TimePicker::keyPressEvent(QKeyEvent* event)
{
    // Modifiers return early to keep m_movedOn: Shift arrives before the ':' it helps type.
    switch (event->key()) {
    case Qt::Key_Shift: // pressed on its own before a separator such as ':'
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        QDateTimeEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    const bool character = typed.size() == 1 && typed.at(0).isPrint();
    // With "HH:mm", typing 12 can move on to the minutes by itself; a ':' typed next already
    // stands before the selection, so it is swallowed.
    if (m_movedOn && character && !typed.at(0).isLetterOrNumber()) {
        m_movedOn = false;
        const int start = lineEdit()->selectionStart();
        if (start > 0 && lineEdit()->text().at(start - 1) == typed.at(0)) {
            event->accept();
            return;
        }
    }
    const Section before = currentSection();
    QDateTimeEdit::keyPressEvent(event);
    m_movedOn = character && typed.at(0).isLetterOrNumber() && currentSection() != before;
}

} // namespace platform
