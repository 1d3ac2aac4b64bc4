#pragma once
// The few controls whose behaviour differs from Qt's own widgets.

#include <QCheckBox>
#include <QColor>
#include <QDateTimeEdit>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPicture>
#include <QWidget>
#include <functional>
#include <list>
#include <optional>

namespace platform {

// A filled rectangle without outline.
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget* parent);
    void setBrushColor(const QColor& color);
    // A palette role instead of a fixed colour, so that the theme's colour shows.
    void setBrushRole(QPalette::ColorRole role);
    QColor brushColor() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_color;
    QPalette::ColorRole m_role = QPalette::NoRole;
};

// An image control: draws its picture at natural size from its top-left corner, cut
// at its edges. Asking for its canvas gives it a white bitmap of its own size.
// On a screen of more than one pixel a point it draws the picture's sharp version (the
// same picture at twice the size) where it has one, rather than enlarging the picture.
class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent);
    // The sharp version is made by `sharp` when a dense screen first asks for it: on a
    // screen of one pixel a point it is never decoded.
    void setPicture(const QImage& picture, std::function<QImage()> sharp = {});
    // What the image shows at one pixel a point: its picture, or its canvas drawn out.
    QImage picture() const;
    // Where to draw: the picture, or without one a white sheet of the control's size.
    // The sheet keeps what is drawn on it as drawing, not pixels, so a large sheet with a
    // few lines on it costs next to nothing; drawings on it add up as on paper.
    QPaintDevice& canvas();
    // What is drawn at that many device pixels a point.
    QImage pictureFor(qreal devicePixelRatio) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QImage& sharp() const;

    void drawCanvas(QPainter& painter) const;

    QImage m_picture;
    QSize m_canvasSize;
    std::list<QPicture> m_canvas;
    mutable std::function<QImage()> m_makeSharp;
    mutable QImage m_sharp;
    mutable QImage m_scaled;
};

// A label that can be clicked; it draws no background of its own.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& text, QWidget* parent);

    // Sets the text; a label that sizes itself to its text (the default) takes its size hint.
    void setCaption(const QString& caption);
    QString caption() const { return text(); }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_autoSize = true;
};

// A check box whose click event is raised whenever its checked state changes, by the
// user or by code, and which can be detached by clearing onClick.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent);
    std::function<void()> onClick;
};

// The time-of-day picker, typed into field by field as a user types a time:
// - a click into a field (hours, minutes, seconds, AM/PM) selects it, so the digits typed
//   next replace it; Qt's own edit only puts a text cursor there and refuses a digit
//   inserted into a full field, so a new hour could not be typed at all;
// - a field filled to its last digit moves on to the next by itself, and the text between
//   the fields typed right after it ("时", " ", ":") is taken as already passed; Qt would
//   move on a second time;
// - a step (arrow keys, wheel, the arrows) starts from what was typed into the field, not
//   from the value before the typing.
class TimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TimePicker(QWidget* parent);

    // Shows the time as the clock does (the formatter's format), or, where the picker
    // cannot write it so, as plain hours : minutes : seconds and says so in its hint.
    void followTimeFormat();

    void stepBy(int steps) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The rest of the text between two fields that the user may still type as passed.
    QString m_passed;
};

// A font of the family at a height in pixels (the forms are laid out at 96 dpi).
QFont pixelFont(const QString& family, int pixelSize);

// Draws the font as it asks to be drawn at its size on this screen: where its table of
// sizes ('gasp') wants no grey levels, as small Tahoma does up to 16 pixels, in black and
// white with full hinting, which takes the font's own hand-tuned bitmaps where it has them.
void followFontsSizeAdvice(QFont& font);

// A label at `at` that sizes itself to its text, named for tests and lookups.
Label* makeLabel(QWidget* parent, const char* name, const QString& caption, QPoint at,
                 const std::optional<QFont>& font = std::nullopt);

} // namespace platform
