#pragma once
// A one-line text box that draws only the stretch of its text in view.
//
// Qt's QLineEdit measures its whole text and draws every glyph of it on each paint, so
// with a text of a megabyte every change of the box's state (disabled, enabled, a new
// palette, focus) costs most of a second. This box keeps QLineEdit's editing and lays
// out a bounded stretch of the text around what is shown: a stretch starts at a
// remembered character and reaches a few thousand characters on, and the view scrolls
// by Qt's rules within it. A text that fits in one stretch is laid out whole, and drawn
// as QLineEdit draws it. Left alignment only, no placeholder text, no input mask.
// Screen readers and magnifiers are told where characters lie from the same stretch
// (TextBoxAccessible), not from QLineEdit's own layout, which this box never draws.

#include <QBasicTimer>
#include <QLineEdit>
#include <QTextLayout>

namespace platform {

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    // Characters that went through a text layout here so far (for tests: how much of the
    // text showing it took).
    qsizetype charactersLaidOut() const { return m_laidOut; }
    // The most characters one paint lays out.
    qsizetype stretchLength() const;

    // Brings the stretch laid out and the scroll up to date with the text, cursor and size
    // now, as the next paint will draw them; does nothing when none of them changed since.
    void layOutView();
    // Where the character at `offset` is drawn, in the box's coordinates, as of the last
    // layOutView() or paint: empty for the end of the text and for a character outside the
    // stretch laid out (far outside the view).
    QRect characterRect(qsizetype offset) const;
    // The offset of the character drawn under `point` (the box's coordinates): the text's
    // length past its end, -1 off the box.
    qsizetype characterAt(QPoint point) const;

    using QLineEdit::inputMethodQuery;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Lays out the stretch for the text, cursor and size now and scrolls it (each paint).
    void updateView();
    QRect lineRect() const;
    QRect textArea() const;
    // Where the start of the stretch lies, in the box's coordinates, as drawn.
    QPoint stretchOrigin() const;
    void layOut(const QString& text, qsizetype start, qsizetype end);
    // Works out the stretch and the scroll for the text and cursor now (Qt's rules).
    void scrollToCursor(const QString& text, int room);
    qsizetype positionAt(qreal x) const;
    QRect cursorRectangle() const;
    void restartBlinking();

    QTextLayout m_layout;          // the stretch of the last paint
    qsizetype m_start = 0;         // where that stretch starts in the text
    qsizetype m_first = 0;         // the character the view is anchored to
    int m_firstX = 0;              // its left edge, from the left of the line
    qsizetype m_anchor = 0;        // where a selection by the mouse started
    qsizetype m_laidOut = 0;
    QRect m_line;                  // where the line of the last layout lies
    // What the layout was made for: the text (by its changes), the cursor, the size, the font.
    struct ViewKey {
        quint64 textChanges = 0;
        int cursor = -1;
        QRect area;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        EchoMode echo = Normal;
        QString preedit;
        bool operator==(const ViewKey&) const = default;
    };
    ViewKey viewKey() const;
    ViewKey m_viewKey;
    quint64 m_textChanges = 0;
    QString m_preedit;             // text being composed by an input method
    QBasicTimer m_blink;
    bool m_cursorOn = false;
    QBasicTimer m_tripleClick;
};

} // namespace platform
