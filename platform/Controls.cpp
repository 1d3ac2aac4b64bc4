#include "Controls.h"

#include "ErrorReport.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::setBrushColor(const QColor& color)
{
    m_color = color;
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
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
    label->setCaption(caption);
    return label;
}

} // namespace platform
