#include "Controls.h"

#include "platform/dialogs/ErrorReport.h"
#include "platform/fonts/FontFiles.h"
#include "platform/timeformat/TimeFormat.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <utility>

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

void Image::setPicture(const QImage& picture, std::function<QImage()> sharp)
{
    m_picture = picture;
    m_canvas.clear();
    m_canvasSize = QSize();
    m_makeSharp = std::move(sharp);
    m_sharp = QImage();
    m_scaled = QImage();
    update();
}

const QImage& Image::sharp() const
{
    if (m_makeSharp) {
        const QImage sharp = std::exchange(m_makeSharp, nullptr)();
        m_sharp = sharp.size() == m_picture.size() * 2 ? sharp : QImage();
        m_sharp.setDevicePixelRatio(2);
    }
    return m_sharp;
}

QImage Image::pictureFor(qreal devicePixelRatio) const
{
    if (devicePixelRatio <= 1 || sharp().isNull())
        return m_picture;
    if (devicePixelRatio == 2)
        return m_sharp;
    // Between or beyond: the sharp version brought to the screen's pixels once, smoothly,
    // so that the painter has nothing left to scale.
    const QSize pixels = (QSizeF(m_picture.size()) * devicePixelRatio).toSize();
    if (m_scaled.size() != pixels) {
        m_scaled = m_sharp.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(devicePixelRatio);
    }
    return m_scaled;
}

QImage Image::picture() const
{
    if (m_canvasSize.isEmpty())
        return m_picture;
    QImage sheet(m_canvasSize, QImage::Format_RGB32);
    QPainter painter(&sheet);
    drawCanvas(painter);
    return sheet;
}

QPaintDevice& Image::canvas()
{
    if (!m_picture.isNull())
        return m_picture;
    if (m_canvasSize.isEmpty())
        m_canvasSize = size();
    return m_canvas.emplace_back();
}

void Image::drawCanvas(QPainter& painter) const
{
    painter.setClipRect(QRect(QPoint(0, 0), m_canvasSize));
    painter.fillRect(QRect(QPoint(0, 0), m_canvasSize), Qt::white);
    for (const QPicture& drawing : m_canvas)
        painter.drawPicture(0, 0, drawing);
}

void Image::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_canvasSize.isEmpty())
        drawCanvas(painter);
    else if (!m_picture.isNull())
        painter.drawImage(QPoint(0, 0), pictureFor(devicePixelRatioF()));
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
    followFontsSizeAdvice(font);
    return font;
}

namespace {

// Whether the font wants grey levels (anti-aliasing) at this many pixels per em; true for
// a font that says nothing.
bool fontWantsGreyAt(const QFont& font, int ppem)
{
    const QByteArray gasp = QRawFont::fromFont(font).fontTable("gasp");
    const auto word = [&gasp](qsizetype at) {
        return at + 1 < gasp.size() ? (uchar(gasp[at]) << 8) | uchar(gasp[at + 1]) : -1;
    };
    constexpr int kGrey = 0x0002;
    const int ranges = word(2);
    for (int i = 0; i < ranges; ++i) {
        const int maxPpem = word(4 + 4 * i);
        const int behaviour = word(6 + 4 * i);
        if (maxPpem < 0 || behaviour < 0)
            break;
        if (ppem <= maxPpem)
            return behaviour & kGrey;
    }
    return true;
}

} // namespace

void followFontsSizeAdvice(QFont& font)
{
    if (font.pixelSize() <= 0)
        return;
    const qreal ratio = qGuiApp->devicePixelRatio();
    const int ppem = qRound(font.pixelSize() * ratio);
    QFont crisp = font;
    crisp.setStyleStrategy(QFont::NoAntialias);
    crisp.setHintingPreference(QFont::PreferFullHinting);
    // Asking may load the font. On a screen of one pixel a point the windows' text is drawn
    // crisp (small Tahoma asks for it, and a control's font that says nothing takes it from
    // its window), so the crisp form is the one asked: the text is then drawn with the font
    // the question loaded, not with a second one loaded for it.
    if (!fontWantsGreyAt(ratio <= 1 ? crisp : font, ppem)) {
        font = crisp;
    } else {
        // Said outright: a font that leaves these unset takes them from its widget's
        // parent, and a large title inside a window whose small text is crisp would be
        // drawn without grey levels too.
        font.setStyleStrategy(QFont::PreferDefault);
        font.setHintingPreference(smoothTextHinting());
    }
}

Label* makeLabel(QWidget* parent, const char* name, const QString& caption, QPoint at,
                 const std::optional<QFont>& font)
{
    auto* label = new Label(QString(), parent);
    label->setObjectName(QLatin1String(name));
    if (font)
        label->setFont(*font); // before the text, which is measured in it
    label->move(at);
    label->setCaption(caption);
    return label;
}

namespace {

// The literal texts of a display format: before the first field, between each two
// fields and after the last.
QStringList literalsOf(const QString& format)
{
    QStringList literals{QString()};
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            for (++i; i < format.size(); ++i) {
                if (format[i] != u'\'')
                    literals.last() += format[i];
                else if (i + 1 < format.size() && format[i + 1] == u'\'')
                    literals.last() += format[++i];
                else
                    break;
            }
        } else if (c.isLetter() && c.unicode() < 128) {
            while (i + 1 < format.size()
                   && (format[i + 1] == c || (c.toLower() == u'a' && format[i + 1].toLower() == u'p')))
                ++i;
            literals.append(QString());
        } else {
            literals.last() += c;
        }
    }
    return literals;
}

} // namespace

// A time-of-day edit, as Qt's QTimeEdit is made.
TimePicker::TimePicker(QWidget* parent) : QDateTimeEdit(QTime(0, 0), parent)
{
    lineEdit()->installEventFilter(this);
}

void TimePicker::followTimeFormat()
{
    const TimeFormatter::PickerFormat format = TimeFormatter::pickerFormat();
    setLocale(format.locale);
    setDisplayFormat(format.displayFormat);
    const QString hint = format.sameAsClock
        ? QString()
        : QStringLiteral("Your time format cannot be shown in this field: it reads "
                         "hours : minutes : seconds on the 24-hour clock.");
    setToolTip(hint);
    setAccessibleDescription(hint);
}

void TimePicker::stepBy(int steps)
{
    // Qt steps the value it held before the typing ("3" typed over 18, then Up, gave 19).
    interpretText();
    QDateTimeEdit::stepBy(steps);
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
    if (character && !typed.at(0).isDigit() && m_passed.startsWith(typed.at(0))) {
        m_passed.remove(0, 1);
        event->accept();
        return;
    }
    m_passed.clear();
    const int before = currentSectionIndex();
    const Section beforeSection = currentSection();
    QDateTimeEdit::keyPressEvent(event);
    if (!character || currentSectionIndex() != before + 1)
        return;
    const QString between = literalsOf(displayFormat()).value(currentSectionIndex());
    // Moved on by a character of the text between the fields: the rest of it may follow.
    const qsizetype at = typed.at(0).isDigit() || beforeSection == AmPmSection ? -1 : between.indexOf(typed.at(0));
    m_passed = between.mid(at + 1);
}

} // namespace platform
