#pragma once
// A one-line text box that keeps its own text and lays out only the stretch of it in view.
//
// Qt's QLineEdit lays out its whole text again on every change of it and measures and
// draws all of it on each paint, so with a text of a megabyte each key typed costs a good
// part of a second. This box is a QLineEdit for the style, the frame, the size and the
// window's focus chain, but the line edit's own text stays empty: the text, the cursor,
// the selection and the undo history are kept here, and editing (keys, mouse, clipboard,
// input methods, the context menu, drops) works on them. What is shown is a bounded
// stretch of the text around the view: a stretch starts at a remembered character and
// reaches a few thousand characters on, and the view scrolls by Qt's rules within it. A
// text that fits in one stretch is laid out whole, and drawn as QLineEdit draws it. Left
// alignment only, normal echo only, no placeholder text, no input mask, no validator, no
// completer, and no dragging of the text out of the box (drops into it are taken).
//
// The functions of QLineEdit that read or change the text, the cursor or the selection are
// not virtual: this class has its own of the same names, and a caller must reach them
// through a TextBox, not a QLineEdit (whose own text is always empty). Its signals are
// QLineEdit's (textChanged, textEdited, cursorPositionChanged, selectionChanged,
// returnPressed, editingFinished).
//
// Screen readers and magnifiers are told where characters lie from the same stretch
// (TextBoxAccessible), not from QLineEdit's own layout, which this box never uses.

#include <QBasicTimer>
#include <QLineEdit>
#include <QTextLayout>

#include <vector>

namespace platform {

class TextBox : public QLineEdit {
    Q_OBJECT
    // QLineEdit's properties of the text, read from this box's own (by name, the most
    // derived class's property is found first; QLineEdit's textChanged, a signal of the
    // base class, can't be named here as the notifier).
    Q_PROPERTY(QString text READ text WRITE setText USER true)
    Q_PROPERTY(QString displayText READ displayText)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition)
    Q_PROPERTY(bool modified READ isModified WRITE setModified DESIGNABLE false)
    Q_PROPERTY(bool hasSelectedText READ hasSelectedText)
    Q_PROPERTY(QString selectedText READ selectedText)
    Q_PROPERTY(bool undoAvailable READ isUndoAvailable)
    Q_PROPERTY(bool redoAvailable READ isRedoAvailable)
public:
    explicit TextBox(QWidget* parent = nullptr);

    // The text and its editing, as QLineEdit's functions of the same names.
    QString text() const { return m_text; }
    QString displayText() const { return m_text; }
    int maxLength() const { return int(m_maxLength); }
    void setMaxLength(int length);
    int cursorPosition() const { return int(m_cursor); }
    void setCursorPosition(int position);
    int cursorPositionAt(const QPoint& point);
    bool hasSelectedText() const { return m_cursor != m_mark; }
    QString selectedText() const;
    int selectionStart() const; // -1 without a selection
    int selectionEnd() const;   // -1 without a selection
    int selectionLength() const;
    void setSelection(int start, int length);
    void deselect();
    void cursorForward(bool mark, int steps = 1);
    void cursorBackward(bool mark, int steps = 1);
    void cursorWordForward(bool mark);
    void cursorWordBackward(bool mark);
    void home(bool mark);
    void end(bool mark);
    void backspace();
    void del();
    void insert(const QString& text);
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;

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

public slots:
    void setText(const QString& text);
    void clear();
    void selectAll();
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // One change of the text, as the undo history keeps it: `removed` stood at `position`
    // where `inserted` stands now.
    struct Edit {
        qsizetype position = 0;
        QString removed;
        QString inserted;
        qsizetype cursorBefore = 0;
        qsizetype markBefore = 0;
        bool startsStep = true; // undo takes back the edits up to and including this one
    };
    // Replaces [from, to) with `with` (cut to the room maxLength leaves) and puts the cursor
    // after it; the one way the text changes by editing. `edited`: emits textEdited too.
    void replace(qsizetype from, qsizetype to, QString with, bool edited = true);
    // Moves the cursor, keeping the selection's other end at `mark` (== position: none).
    void moveTo(qsizetype position, qsizetype mark);
    // Moves the cursor, selecting from where the selection started or deselecting.
    void moveCursor(qsizetype position, bool select) { moveTo(position, select ? m_mark : position); }
    // Tells the rest of the program what changed since `cursor`, `mark` and `textChanges`.
    void changed(qsizetype cursor, qsizetype mark, quint64 textChanges, bool edited);
    void replaceSelection(const QString& with);
    // Puts `with` in as one step of its own in the undo history (a paste, a drop).
    void insertAsStep(const QString& with);
    // The text around the cursor (and the selection) that an input method is given, and
    // where it starts.
    QString surroundingText(qsizetype* offset) const;
    // Whether a key's text is typed into the box (not a control key, no Ctrl chord).
    static bool isTyped(const QKeyEvent* event);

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
    qsizetype m_mouseAnchor = 0;   // where a selection by the mouse started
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

    QString m_text;
    qsizetype m_cursor = 0;
    qsizetype m_mark = 0;          // the selection's other end; == m_cursor: none
    qsizetype m_maxLength = 32767; // as QLineEdit's
    bool m_modified = false;
    bool m_editedSinceFinished = false;
    std::vector<Edit> m_history;
    size_t m_done = 0;             // edits before this index are done, the rest undone
    bool m_newStep = true;         // the next edit starts a step of its own
    QString m_preedit;             // text being composed by an input method
    QBasicTimer m_blink;
    bool m_cursorOn = false;
    QBasicTimer m_tripleClick;
};

} // namespace platform
