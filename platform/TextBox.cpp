/*
 * A one-line text box that keeps its own text, selection and undo history, and lays out only a
 * stretch of a long text around the view. Edits by the user and by clear() go through replace(),
 * cursor and selection moves through moveTo(); both end in changed(), which compares the earlier
 * state with the present one and sends signals and accessibility events. updateView() lays out the
 * stretch and scrolls it to the cursor, keeping m_first and m_firstX as an anchor from one layout
 * to the next. Mapping points to positions relies on that layout having been made.
 */
#include "TextBox.h"

#include "TextBoxAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#include <limits>

namespace platform {

namespace {

constexpr int kSideMargin = 2; // between the contents' edge and the text, as QLineEdit has

// The nearest grapheme boundary at or before `index`, found from a few characters around
// it rather than from the whole text.
qsizetype graphemeStart(const QString& text, qsizetype index)
{
    if (index <= 0)
        return 0;
    if (index >= text.size())
        return text.size();
    // For index 1000 the finder sees the characters from 968 to 1032.
    const qsizetype from = qMax<qsizetype>(0, index - 32);
    const qsizetype to = qMin(text.size(), index + 32);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    finder.setPosition(index - from);
    if (finder.isAtBoundary())
        return index;
    // With no boundary found in the window, the index is kept as it is.
    const qsizetype before = finder.toPreviousBoundary();
    return before < 0 ? index : from + before;
}

// Where the cursor goes from `position` by one character or one word, as a text layout
// of the whole text moves it. The rules look at a few characters around each boundary, so
// a small window of the text tells, unless the answer lies where the window cuts the text
// (a long word, a long run of blanks): then the window grows.
qsizetype step(const QString& text, qsizetype position, bool forward, QTextLayout::CursorMode mode)
{
    // Characters kept on the side the cursor moves away from, and the distance an answer must have
    // from a cut to be believed.
    constexpr qsizetype kContext = 16;
    for (qsizetype reach = 64;; reach *= 4) {
        const qsizetype from = qMax<qsizetype>(0, position - (forward ? kContext : reach));
        const qsizetype to = qMin(text.size(), position + (forward ? reach : kContext));
        const QTextLayout window(text.mid(from, to - from));
        const int local = int(position - from);
        const qsizetype at =
            from + (forward ? window.nextCursorPosition(local, mode) : window.previousCursorPosition(local, mode));
        // Forward from 1000, the first window is 984 to 1064. An answer of 1050 lies 14 from the
        // cut, under 16, so the next window reaches to 1256. The side behind the cursor is 16 away
        // and never counts as cut, so the loop ends at the latest when the window meets the end of
        // the text.
        const bool cutBefore = from > 0 && at - from < kContext;
        const bool cutAfter = to < text.size() && to - at < kContext;
        if (!cutBefore && !cutAfter)
            return at;
    }
}

// What QLineEdit shows for characters that have no glyph of their own on one line.
QString shown(QString text)
{
    // One character for one, so positions in the shown text and in the real text stay the same.
    for (QChar& c : text) {
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == QChar::ObjectReplacementCharacter)
            c = u' ';
    }
    return text;
}

bool copiesToSelection() { return QGuiApplication::clipboard()->supportsSelection(); }

} // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    m_layout.setCacheEnabled(true);
    TextBoxAccessible::install();
}

// --- The text and its editing ----------------------------------------------------------

void TextBox::changed(qsizetype cursor, qsizetype mark, quint64 textChanges, bool edited)
{
    // The arguments are the state before the change, the members the state after it, so callers
    // copy the old values first. The counter tells of a changed text without comparing two long
    // strings.
    if (m_textChanges != textChanges) {
        m_editedSinceFinished = true;
        if (edited)
            emit textEdited(m_text);
        emit textChanged(m_text);
    }
    const bool hadSelection = cursor != mark;
    // Compared as ordered ranges: going from cursor 5, mark 2 to cursor 2, mark 5 selects the same
    // text, so only the cursor's move is reported.
    const bool selectionMoved = hadSelection != hasSelectedText() ||
                                (hadSelection && (qMin(cursor, mark) != qMin(m_cursor, m_mark) ||
                                                  qMax(cursor, mark) != qMax(m_cursor, m_mark)));
    if (selectionMoved) {
        if (QAccessible::isActive()) {
            QAccessibleTextSelectionEvent event(this, selectionStart(), selectionEnd());
            event.setCursorPosition(int(m_cursor));
            QAccessible::updateAccessibility(&event);
        }
        emit selectionChanged();
    }
    if (cursor != m_cursor) {
        if (QAccessible::isActive()) {
            QAccessibleTextCursorEvent event(this, int(m_cursor));
            QAccessible::updateAccessibility(&event);
        }
        emit cursorPositionChanged(int(cursor), int(m_cursor));
    }
    updateMicroFocus();
    restartBlinking();
    update();
}

void TextBox::replace(qsizetype from, qsizetype to, QString with, bool edited)
{
    // The room left once the replaced part is gone: with a maximum of 10, a text of 8 and 3
    // characters replaced, 5 may come in.
    const qsizetype room = m_maxLength - (m_text.size() - (to - from));
    if (with.size() > room)
        with.truncate(qMax<qsizetype>(0, room));
    const qsizetype cursor = m_cursor;
    const qsizetype mark = m_mark;
    const quint64 changes = m_textChanges;
    // With nothing taken out or put in there is no history entry, but the cursor still goes to
    // `from` below.
    if (from != to || !with.isEmpty()) {
        // Deleting after typing, or typing after deleting, is undone apart.
        const bool otherKind = m_done > 0 && (from == to) != m_history[m_done - 1].removed.isEmpty();
        // Built before the text changes, as it needs the characters about to go and the cursor and
        // mark to return to.
        Edit edit{from, m_text.mid(from, to - from), with, m_cursor, m_mark, m_newStep || otherKind};
        // Cuts off the edits that were undone; after a new edit they can't be redone.
        m_history.resize(m_done);
        m_history.push_back(std::move(edit));
        m_done = m_history.size();
        // Edits of the same kind that follow join this step until something sets the flag again.
        m_newStep = false;
        m_text.replace(from, to - from, with);
        ++m_textChanges;
        m_modified = true;
        if (QAccessible::isActive()) {
            const Edit& done = m_history.back();
            if (done.removed.isEmpty()) {
                QAccessibleTextInsertEvent event(this, int(from), with);
                QAccessible::updateAccessibility(&event);
            } else if (with.isEmpty()) {
                QAccessibleTextRemoveEvent event(this, int(from), done.removed);
                QAccessible::updateAccessibility(&event);
            } else {
                QAccessibleTextUpdateEvent event(this, int(from), done.removed, with);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
    m_cursor = m_mark = from + with.size();
    changed(cursor, mark, changes, edited);
}

void TextBox::moveTo(qsizetype position, qsizetype mark)
{
    position = qBound(qsizetype(0), position, m_text.size());
    mark = qBound(qsizetype(0), mark, m_text.size());
    // Typing after the cursor was put elsewhere is undone apart from the typing before.
    m_newStep = true;
    // Even a move to the same place has ended the typing step by now, but it sends no signals.
    if (position == m_cursor && mark == m_mark)
        return;
    const qsizetype cursor = m_cursor;
    const qsizetype oldMark = m_mark;
    m_cursor = position;
    m_mark = mark;
    changed(cursor, oldMark, m_textChanges, false);
}

void TextBox::setText(const QString& text)
{
    const qsizetype cursor = m_cursor;
    const qsizetype mark = m_mark;
    const quint64 changes = m_textChanges;
    const QString newText = text.left(m_maxLength);
    // As QLineEdit: a text set by the program starts a new history.
    m_history.clear();
    m_done = 0;
    m_newStep = true;
    m_modified = false;
    // Setting the same text leaves the counter alone, so changed() sends no textChanged, though
    // the history is gone and the cursor goes to the end.
    if (newText != m_text) {
        if (QAccessible::isActive()) {
            QAccessibleTextUpdateEvent event(this, 0, m_text, newText);
            QAccessible::updateAccessibility(&event);
        }
        m_text = newText;
        ++m_textChanges;
    }
    m_cursor = m_mark = m_text.size();
    changed(cursor, mark, changes, false);
}

void TextBox::clear()
{
    // Unlike setText(), undoable; like it, not an edit of the user's (no textEdited).
    const qsizetype length = m_text.size();
    // Set before and after, so that the clearing is a step of its own and joins no neighbouring
    // deletion.
    m_newStep = true;
    replace(0, length, QString(), false);
    m_newStep = true;
    // Undone, the text comes back selected, as the whole of it was taken.
    if (length > 0) {
        // Changes the entry replace() has just added; with an empty text it adds none, hence the
        // test on length.
        m_history[m_done - 1].cursorBefore = length;
        m_history[m_done - 1].markBefore = 0;
    }
}

void TextBox::setMaxLength(int length)
{
    m_maxLength = qMax(0, length);
    // setText() does the cutting, so shortening the text this way also drops the undo history.
    if (m_text.size() > m_maxLength) {
        setText(m_text);
        setCursorPosition(0);
    }
}

void TextBox::setCursorPosition(int position)
{
    if (position <= m_text.size()) // past the end: ignored, as by QLineEdit
        moveTo(qMax(0, position), qMax(0, position));
}

int TextBox::cursorPositionAt(const QPoint& point)
{
    // The point may be asked for before any paint has laid out the present text.
    layOutView();
    return int(positionAt(point.x()));
}

QString TextBox::selectedText() const
{
    // The cursor may stand on either side of the mark, so the lower of the two is the start.
    return m_text.mid(qMin(m_cursor, m_mark), qAbs(m_cursor - m_mark));
}

int TextBox::selectionStart() const { return hasSelectedText() ? int(qMin(m_cursor, m_mark)) : -1; }

int TextBox::selectionEnd() const { return hasSelectedText() ? int(qMax(m_cursor, m_mark)) : -1; }

int TextBox::selectionLength() const { return int(qAbs(m_cursor - m_mark)); }

void TextBox::setSelection(int start, int length)
{
    // A start outside the text is ignored, while a length that runs past an end is cut there by
    // moveTo(). setSelection(5, -3) puts the cursor at 2 and the mark at 5.
    if (start < 0 || start > m_text.size())
        return;
    // The cursor goes to the end that `length` points to, as in QLineEdit.
    moveTo(qsizetype(start) + length, length == 0 ? qsizetype(start) + length : qsizetype(start));
}

void TextBox::deselect() { moveTo(m_cursor, m_cursor); }

void TextBox::selectAll() { moveTo(m_text.size(), 0); }

void TextBox::cursorForward(bool mark, int steps)
{
    if (steps < 0) {
        cursorBackward(mark, -steps);
        return;
    }
    // The steps are added up first and the cursor is moved once, so listeners hear of one move and
    // not of each character.
    qsizetype at = m_cursor;
    for (int i = 0; i < steps && at < m_text.size(); ++i)
        at = step(m_text, at, true, QTextLayout::SkipCharacters);
    moveCursor(at, mark);
}

void TextBox::cursorBackward(bool mark, int steps)
{
    if (steps < 0) {
        cursorForward(mark, -steps);
        return;
    }
    qsizetype at = m_cursor;
    for (int i = 0; i < steps && at > 0; ++i)
        at = step(m_text, at, false, QTextLayout::SkipCharacters);
    moveCursor(at, mark);
}

void TextBox::cursorWordForward(bool mark) { moveCursor(step(m_text, m_cursor, true, QTextLayout::SkipWords), mark); }

void TextBox::cursorWordBackward(bool mark)
{
    moveCursor(step(m_text, m_cursor, false, QTextLayout::SkipWords), mark);
}

void TextBox::home(bool mark) { moveCursor(0, mark); }

void TextBox::end(bool mark) { moveCursor(m_text.size(), mark); }

void TextBox::replaceSelection(const QString& with)
{
    // Without a selection both ends are the cursor, and this is a plain insertion.
    replace(qMin(m_cursor, m_mark), qMax(m_cursor, m_mark), with);
}

// Starts no step itself, so letters typed one after another are undone together.
void TextBox::insert(const QString& text) { replaceSelection(text); }

// For edits to be undone by themselves, such as a paste, whatever is typed before or after them.
void TextBox::insertAsStep(const QString& with)
{
    m_newStep = true;
    replaceSelection(with);
    m_newStep = true;
}

void TextBox::backspace()
{
    if (hasSelectedText()) {
        replaceSelection(QString());
    } else if (m_cursor > 0) {
        // One code point, so that an accent typed after its letter goes alone.
        qsizetype from = m_cursor - 1;
        // A character outside the basic plane takes two units; removing one alone would leave half
        // a pair behind.
        if (from > 0 && m_text.at(from).isLowSurrogate() && m_text.at(from - 1).isHighSurrogate())
            --from;
        replace(from, m_cursor, QString());
    }
}

// Takes the whole character ahead with its accents, where backspace() takes a single code point.
void TextBox::del()
{
    if (hasSelectedText())
        replaceSelection(QString());
    else if (m_cursor < m_text.size())
        replace(m_cursor, step(m_text, m_cursor, true, QTextLayout::SkipCharacters), QString());
}

bool TextBox::isUndoAvailable() const { return !isReadOnly() && m_done > 0; }

bool TextBox::isRedoAvailable() const { return !isReadOnly() && m_done < m_history.size(); }

void TextBox::undo()
{
    if (!isUndoAvailable())
        return;
    const qsizetype cursor = m_cursor;
    const qsizetype mark = m_mark;
    const quint64 changes = m_textChanges;
    // Goes back to the edit that began the step. If "a" began it and "b" joined, one undo takes
    // both out. Edits must be reversed newest first, as each position is valid only for the text
    // its edit was made on.
    while (m_done > 0) {
        const Edit& edit = m_history[--m_done];
        m_text.replace(edit.position, edit.inserted.size(), edit.removed);
        if (QAccessible::isActive()) {
            QAccessibleTextUpdateEvent event(this, int(edit.position), edit.inserted, edit.removed);
            QAccessible::updateAccessibility(&event);
        }
        m_cursor = edit.cursorBefore;
        m_mark = edit.markBefore;
        if (edit.startsStep)
            break;
    }
    // Raised once for the whole step, so textChanged is sent once however many edits were
    // reversed.
    ++m_textChanges;
    m_modified = true;
    m_newStep = true;
    changed(cursor, mark, changes, true);
}

void TextBox::redo()
{
    if (!isRedoAvailable())
        return;
    const qsizetype cursor = m_cursor;
    const qsizetype mark = m_mark;
    const quint64 changes = m_textChanges;
    // Plays edits forward up to the next one that begins a step, so it restores just what one undo
    // took out.
    do {
        const Edit& edit = m_history[m_done++];
        m_text.replace(edit.position, edit.removed.size(), edit.inserted);
        if (QAccessible::isActive()) {
            QAccessibleTextUpdateEvent event(this, int(edit.position), edit.removed, edit.inserted);
            QAccessible::updateAccessibility(&event);
        }
        m_cursor = m_mark = edit.position + edit.inserted.size();
    } while (m_done < m_history.size() && !m_history[m_done].startsStep);
    ++m_textChanges;
    m_modified = true;
    m_newStep = true;
    changed(cursor, mark, changes, true);
}

void TextBox::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TextBox::cut()
{
    if (isReadOnly() || !hasSelectedText())
        return;
    // Must come before the removal, which takes the selection with it.
    copy();
    insertAsStep(QString());
}

void TextBox::paste()
{
    if (isReadOnly())
        return;
    const QString clip = QGuiApplication::clipboard()->text();
    // With an empty clipboard, a paste still takes out the selected text.
    if (!clip.isEmpty() || hasSelectedText())
        insertAsStep(clip);
}

bool TextBox::isTyped(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // Joiners and direction marks are typed with Ctrl+Shift on some keyboards.
    if (first.category() == QChar::Other_Format)
        return true;
    // A Ctrl chord is a command; Ctrl+Alt is AltGr on some keyboards and types.
    const Qt::KeyboardModifiers chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Compared for equality, so that Ctrl or Meta together with Alt goes on to the test below.
    if (chord == Qt::ControlModifier || chord == Qt::MetaModifier)
        return false;
    // Control characters such as Escape aren't printable and are turned down. Half of a surrogate
    // pair isn't printable either, so a pair is let through as a whole.
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    // The "next" sequences stand for the key pointing right, which in a right-to-left box goes
    // back through the text.
    const bool ltr = layoutDirection() == Qt::LeftToRight;
    const bool editable = !isReadOnly();
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit returnPressed();
        // Cleared so that losing the focus afterwards doesn't report the same edit as finished
        // again.
        m_editedSinceFinished = false;
        emit editingFinished();
        event->ignore(); // for a dialog's default button
        return;
    }
    // The platform's key bindings are tried before typed text, so a chord bound to a command is
    // never inserted.
    if (event == QKeySequence::Undo) {
        undo();
    } else if (event == QKeySequence::Redo) {
        redo();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
        if (copiesToSelection())
            QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::DeleteEndOfLine) {
        if (editable) {
            // Selects the rest of the line first, so that cut() puts it on the clipboard as well
            // as removing it.
            moveCursor(m_text.size(), true);
            cut();
        }
    } else if (event == QKeySequence::DeleteCompleteLine) {
        if (editable) {
            selectAll();
            cut();
        }
    } else if (event == QKeySequence::MoveToStartOfLine || event == QKeySequence::MoveToStartOfBlock ||
               event == QKeySequence::MoveToStartOfDocument) {
        home(false);
    } else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock ||
               event == QKeySequence::MoveToEndOfDocument) {
        end(false);
    } else if (event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectStartOfBlock ||
               event == QKeySequence::SelectStartOfDocument) {
        home(true);
    } else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock ||
               event == QKeySequence::SelectEndOfDocument) {
        end(true);
    } else if (event == QKeySequence::MoveToNextChar || event == QKeySequence::MoveToPreviousChar) {
        // From the cursor, dropping a selection, as QLineEdit moves.
        if ((event == QKeySequence::MoveToNextChar) == ltr)
            cursorForward(false);
        else
            cursorBackward(false);
    } else if (event == QKeySequence::SelectNextChar || event == QKeySequence::SelectPreviousChar) {
        if ((event == QKeySequence::SelectNextChar) == ltr)
            cursorForward(true);
        else
            cursorBackward(true);
    } else if (event == QKeySequence::MoveToNextWord || event == QKeySequence::MoveToPreviousWord) {
        if ((event == QKeySequence::MoveToNextWord) == ltr)
            cursorWordForward(false);
        else
            cursorWordBackward(false);
    } else if (event == QKeySequence::SelectNextWord || event == QKeySequence::SelectPreviousWord) {
        if ((event == QKeySequence::SelectNextWord) == ltr)
            cursorWordForward(true);
        else
            cursorWordBackward(true);
    } else if (event == QKeySequence::Delete) {
        if (editable)
            del();
    } else if (event == QKeySequence::DeleteEndOfWord) {
        if (editable) {
            // An existing selection is deleted by itself; otherwise the word is selected first and
            // del() removes it.
            if (!hasSelectedText())
                cursorWordForward(true);
            del();
        }
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (editable) {
            if (!hasSelectedText())
                cursorWordBackward(true);
            del();
        }
    } else if (key == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)) {
        if (editable)
            backspace();
    } else if (editable && isTyped(event)) {
        insert(event->text());
    } else {
        // Left to the parent widget, as nothing here used the key.
        event->ignore();
        return;
    }
    event->accept();
}

QString TextBox::surroundingText(qsizetype* offset) const
{
    // Taken on both sides of the selection. With the cursor at 2000 and nothing selected, the
    // window starts at 1488, and `offset` lets the caller turn 2000 into 512 within it.
    constexpr qsizetype kAround = 512;
    const qsizetype from = qMax<qsizetype>(0, qMin(m_cursor, m_mark) - kAround);
    const qsizetype to = qMin(m_text.size(), qMax(m_cursor, m_mark) + kAround);
    *offset = from;
    return m_text.mid(from, to - from);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    // Text still being composed stays out of m_text and the history; it is only shown, by
    // layOut().
    m_preedit = event->preeditString();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // The selection goes; what the input method replaces lies relative to the cursor.
        m_newStep = true;
        if (hasSelectedText())
            replaceSelection(QString());
        // With the cursor at 10, a start of -3 and a length of 3 replace the characters 7 to 10.
        // Both ends are held within the text.
        const qsizetype from = qBound(qsizetype(0), m_cursor + event->replacementStart(), m_text.size());
        replace(from, qMin(m_text.size(), from + event->replacementLength()), event->commitString());
        m_newStep = true;
    }
    if (m_preedit.isEmpty()) {
        for (const QInputMethodEvent::Attribute& a : event->attributes()) {
            if (a.type == QInputMethodEvent::Selection)
                moveTo(qsizetype(a.start) + a.length, a.start);
        }
    }
    // Needed here too: a change of the composed text alone never passes through changed().
    updateMicroFocus();
    update();
}

// A box 600 pixels wide gets 2400 characters; one 200 wide gets the minimum of 1024.
qsizetype TextBox::stretchLength() const
{
    // Enough characters to reach from the anchor (at most two views left of the view) past
    // the view's right edge at any usual width of a glyph (a pixel or more), and few enough
    // that laying them out on every key stays well within a frame.
    return qMax<qsizetype>(1024, 4 * qsizetype(width()));
}

void TextBox::layOut(const QString& text, qsizetype start, qsizetype end)
{
    // From here on a position in the layout plus m_start is a position in the text.
    m_start = start;
    m_layout.setText(shown(text.mid(start, end - start)));
    m_layout.setFont(font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    // Blanks at the end then count in the line's width, which the scrolling rules measure.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    m_layout.setTextOption(option);
    // The composed text goes in at the cursor, if the stretch holds it; -1 takes away that of an
    // earlier layout.
    if (!m_preedit.isEmpty() && cursorPosition() >= start && cursorPosition() <= end)
        m_layout.setPreeditArea(cursorPosition() - start, m_preedit);
    else
        m_layout.setPreeditArea(-1, QString());
    m_layout.beginLayout();
    // No width is set on the line, so the stretch stays on one line however long it is.
    m_layout.createLine();
    m_layout.endLayout();
    m_laidOut += end - start;
}

void TextBox::scrollToCursor(const QString& text, int room)
{
    const qsizetype length = text.size();
    // The text shown can be shorter than the real one, depending on the echo mode, so the cursor
    // is held within it.
    const qsizetype cursor = qBound(qsizetype(0), qsizetype(cursorPosition()), length);
    const qsizetype stretch = stretchLength();
    // QLineEdit's rules, in the coordinates of the stretch: `scroll` is how far the
    // stretch's start lies left of the view.
    auto follow = [&](int scroll, bool wholeText) {
        const QTextLine line = m_layout.lineAt(0);
        const int cursorX = qRound(line.cursorToX(int(cursor - m_start)));
        const int used = qRound(line.naturalTextWidth()) + 1;
        const bool reachesEnd = m_start + m_layout.text().size() >= length;
        // A text that fits is never scrolled.
        if (wholeText && used <= room)
            return 0;
        // Puts the cursor on the last pixel: in a room of 100, a cursor at 250 gives a scroll of
        // 151 and shows at 99.
        if (cursorX - scroll >= room)
            return cursorX - room + 1;
        if (cursorX - scroll < 0 && scroll < used)
            return cursorX;
        // Leaves no gap after the end of the text: 300 pixels used, scrolled by 250 in a room of
        // 100, go back to 201.
        if (reachesEnd && used - scroll < room)
            return used - room + 1;
        // In a stretch a negative scroll is kept, as there may be text further left; the caller
        // then lays out an earlier stretch.
        return wholeText ? qMax(0, scroll) : scroll;
    };

    if (length <= stretch) {
        layOut(text, 0, length);
        // Recovers the scroll from the anchor: a character at 120 that was shown at -30 means a
        // scroll of 150.
        const int scroll = qRound(m_layout.lineAt(0).cursorToX(int(qMin(m_first, length)))) - m_firstX;
        m_first = 0;
        m_firstX = -follow(scroll, true);
        return;
    }

    // The text may have changed since the anchor was set, so it is brought inside the text and off
    // the middle of a character.
    qsizetype start = graphemeStart(text, qMin(m_first, length));
    int scroll = -m_firstX;
    if (cursor < start) {
        start = cursor; // the cursor comes in at the left edge
        scroll = 0;
    } else if (cursor > start + stretch) {
        // Centres the stretch on the cursor, leaving text on both sides for the moves that follow.
        start = graphemeStart(text, cursor - stretch / 2);
        scroll = std::numeric_limits<int>::min() / 2; // decided below, from the cursor
    }
    layOut(text, start, qMin(length, start + stretch));
    // The cursor was outside the old stretch, so it comes in at the right edge.
    if (scroll == std::numeric_limits<int>::min() / 2)
        scroll = qRound(m_layout.lineAt(0).cursorToX(int(cursor - start))) - room + 1;
    scroll = follow(scroll, false);
    if (scroll < 0 && start > 0) {
        // The view reaches left of the stretch: start the stretch earlier.
        const qsizetype earlier = graphemeStart(text, qMax<qsizetype>(0, start - stretch / 2));
        layOut(text, earlier, qMin(length, earlier + stretch));
        // Adds the width of the text now laid out in front, so that what was in view stays where
        // it was.
        scroll += qRound(m_layout.lineAt(0).cursorToX(int(start - earlier)));
        start = earlier;
        // Only at the very start of the text is there nothing further left to show.
        scroll = start == 0 ? qMax(0, scroll) : scroll;
    }
    m_first = start;
    m_firstX = -scroll;
    if (scroll > 2 * room) {
        // Keep the anchor near the view, so the next stretch starts close to it.
        const QTextLine line = m_layout.lineAt(0);
        // The new anchor is the character one view left of the view: with a room of 300 and a
        // scroll of 900 it is the one at 600, shown at about -300. The layout still starts at
        // m_start, so m_first and m_start differ until the next one.
        const qsizetype local = line.xToCursor(scroll - room, QTextLine::CursorOnCharacter);
        m_first = start + local;
        m_firstX = qRound(line.cursorToX(int(local))) - scroll;
    }
}

QRect TextBox::textArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
}

QRect TextBox::lineRect() const
{
    const QRect contents = textArea();
    const QFontMetrics metrics = fontMetrics();
    // As QLineEdit: tall enough for the inked height of the text in view.
    const int height = qMax(metrics.boundingRect(m_layout.text()).height(), metrics.height());
    // Rounds an odd remainder downwards on the screen: a height of 20 in 25 pixels starts 3 below
    // the top.
    const int top = contents.y() + (contents.height() - height + 1) / 2;
    return QRect(contents.x() + kSideMargin, top, contents.width() - 2 * kSideMargin, height);
}

// Holds what the layout and scroll depend on. A new setting that affects them must be added here,
// or layOutView() would go on using the old layout.
TextBox::ViewKey TextBox::viewKey() const
{
    return {m_textChanges, cursorPosition(), textArea(), font(), layoutDirection(), echoMode(), m_preedit};
}

void TextBox::layOutView()
{
    if (viewKey() == m_viewKey && m_layout.lineCount() > 0)
        return;
    updateView();
    // A jump far into a long text leaves the view anchored away from the stretch's start,
    // and the next paint lays the stretch out from that anchor, where rounding can place
    // the text a pixel apart: settle it now, so that what is told is what gets drawn.
    if (m_first != m_start)
        updateView();
}

void TextBox::updateView()
{
    // Taken before the work, so that the stored key describes what this layout was made from.
    const ViewKey key = viewKey();
    scrollToCursor(displayText(), key.area.width() - 2 * kSideMargin);
    m_laidOut += m_layout.text().size(); // measured once more for its inked height
    // Must follow the scrolling, because lineRect() measures the text that is laid out.
    m_line = lineRect();
    m_viewKey = key;
}

// Where the layout's own zero point falls in the widget. With the line at 5, m_firstX at -30 and
// the anchor 120 into the stretch, x is -145. The vertical part keeps the baseline in place when a
// fallback font has a taller ascent than the box's own.
QPoint TextBox::stretchOrigin() const
{
    const QTextLine line = m_layout.lineAt(0);
    return QPoint(m_line.x() + m_firstX - qRound(line.cursorToX(int(m_first - m_start))),
                  m_line.y() - (qRound(line.ascent()) - fontMetrics().ascent()));
}

QRect TextBox::characterRect(qsizetype offset) const
{
    // Characters outside the stretch have no place in the layout and get a null rectangle.
    if (m_layout.lineCount() == 0 || offset < m_start || offset >= m_start + m_layout.text().size())
        return QRect();
    // A character inside a cluster (an accent on its letter) shares the cluster's box.
    int begin = int(offset - m_start);
    if (!m_layout.isValidCursorPosition(begin))
        begin = m_layout.previousCursorPosition(begin);
    const int end = m_layout.nextCursorPosition(begin);
    const QTextLine line = m_layout.lineAt(0);
    const QPoint origin = stretchOrigin();
    const int x1 = origin.x() + qRound(line.cursorToX(begin));
    const int x2 = origin.x() + qRound(line.cursorToX(end));
    // In right-to-left text the character's end lies left of its beginning, hence the smaller x
    // and the absolute width.
    return QRect(qMin(x1, x2), origin.y() + qRound(line.y()), qAbs(x2 - x1), qRound(line.height()));
}

qsizetype TextBox::characterAt(QPoint point) const
{
    if (m_layout.lineCount() == 0 || !rect().contains(point))
        return -1;
    const QTextLine line = m_layout.lineAt(0);
    // Picks the character under the point, where positionAt() picks the nearest gap between two
    // characters.
    const qsizetype local = line.xToCursor(point.x() - stretchOrigin().x(), QTextLine::CursorOnCharacter);
    return qMin<qsizetype>(m_start + local, displayText().size());
}

void TextBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // Drawn before the clip is set, which would otherwise cut the frame off.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = textArea();
    painter.setClipRect(contents);

    // Lays out on every paint without asking viewKey(), so m_start and the origin used below
    // belong to this text.
    updateView();
    const QPointF origin = stretchOrigin();

    const QPalette palette = this->palette();
    painter.setPen(palette.text().color());
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        // The layout knows only the stretch, so the selection is cut to it and counted from its
        // start.
        const qsizetype from = qMax<qsizetype>(selectionStart(), m_start);
        const qsizetype to = qMin<qsizetype>(selectionEnd(), m_start + m_layout.text().size());
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = int(from - m_start);
            range.length = int(to - from);
            range.format.setBackground(palette.brush(QPalette::Highlight));
            range.format.setForeground(palette.brush(QPalette::HighlightedText));
            selections.append(range);
        }
    }
    m_layout.draw(&painter, origin, selections, contents);
    if (m_cursorOn && hasFocus() && !isReadOnly()) {
        const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this);
        m_layout.drawCursor(&painter, origin, int(cursorPosition() - m_start), width);
    }
}

qsizetype TextBox::positionAt(qreal x) const
{
    // Before the first layout no point can be mapped, so the cursor stays where it is.
    if (m_layout.lineCount() == 0)
        return cursorPosition();
    const qsizetype local = m_layout.lineAt(0).xToCursor(x - stretchOrigin().x());
    return qMin<qsizetype>(m_start + local, text().size());
}

QRect TextBox::cursorRectangle() const
{
    if (m_layout.lineCount() == 0)
        return QRect();
    const QRect contents = textArea();
    const int x = stretchOrigin().x() + qRound(m_layout.lineAt(0).cursorToX(int(cursorPosition() - m_start)));
    return QRect(x, contents.y(), 1, contents.height());
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // A window of the text, not all of it: an input method asks on every change.
    qsizetype offset = 0;
    switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return cursorRectangle();
    case Qt::ImSurroundingText:
        return surroundingText(&offset);
    case Qt::ImCursorPosition:
        // The position is counted from the start of the same window that ImSurroundingText
        // returns; the two must agree, or the input method would change the wrong characters.
        surroundingText(&offset);
        return int(m_cursor - offset);
    case Qt::ImAnchorPosition:
        surroundingText(&offset);
        return int(m_mark - offset);
    case Qt::ImAbsolutePosition:
        return int(m_cursor);
    case Qt::ImTextBeforeCursor: {
        const QString around = surroundingText(&offset);
        return around.left(m_cursor - offset);
    }
    case Qt::ImTextAfterCursor: {
        const QString around = surroundingText(&offset);
        return around.mid(m_cursor - offset);
    }
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength:
        return maxLength();
    default:
        return QLineEdit::inputMethodQuery(query);
    }
}

void TextBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
        return; // the context menu comes with an event of its own
    // A press while the timer of a double click still runs is the third click.
    if (event->button() == Qt::LeftButton && m_tripleClick.isActive()) {
        m_tripleClick.stop();
        selectAll();
        return;
    }
    const qsizetype position = positionAt(event->position().x());
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift extends the selection from its fixed end, which stays the anchor if the mouse is
        // then dragged.
        m_mouseAnchor = m_mark;
        moveTo(position, m_mouseAnchor);
    } else {
        // A middle press comes here too, so the paste on its release goes in where the pointer
        // was.
        moveTo(position, position);
        m_mouseAnchor = position;
    }
}

void TextBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    moveTo(positionAt(event->position().x()), m_mouseAnchor);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (!copiesToSelection())
        return;
    // X11's selection: what is selected by the mouse, pasted by the middle button.
    if (event->button() == Qt::LeftButton && hasSelectedText()) {
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    } else if (event->button() == Qt::MiddleButton && !isReadOnly()) {
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            // So that the pasted text goes in at the cursor and replaces nothing.
            deselect();
            insertAsStep(text);
        }
    }
}

void TextBox::contextMenuEvent(QContextMenuEvent* event)
{
    // The edits QLineEdit's menu offers, done on this box's own text.
    auto* menu = new QMenu(this);
    // popup() returns at once and the menu lives on after this method, so it deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !isReadOnly();
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, const char* name, bool enabled,
                         auto slot) {
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        // The shortcut is only shown, as text after a tab; the keys themselves are handled in
        // keyPressEvent().
        QAction* action = menu->addAction(shortcut.isEmpty() ? text : text + u'\t' + shortcut);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add(QLineEdit::tr("&Undo"), QKeySequence::Undo, "edit-undo", isUndoAvailable(), &TextBox::undo);
    add(QLineEdit::tr("&Redo"), QKeySequence::Redo, "edit-redo", isRedoAvailable(), &TextBox::redo);
    menu->addSeparator();
    add(QLineEdit::tr("Cu&t"), QKeySequence::Cut, "edit-cut", editable && hasSelectedText(), &TextBox::cut);
    add(QLineEdit::tr("&Copy"), QKeySequence::Copy, "edit-copy", hasSelectedText(), &TextBox::copy);
    add(QLineEdit::tr("&Paste"), QKeySequence::Paste, "edit-paste",
        editable && !QGuiApplication::clipboard()->text().isEmpty(), &TextBox::paste);
    add(QLineEdit::tr("Delete"), QKeySequence::UnknownKey, "edit-delete", editable && hasSelectedText(),
        [this] { insertAsStep(QString()); });
    menu->addSeparator();
    add(QLineEdit::tr("Select All"), QKeySequence::SelectAll, "select-all", !m_text.isEmpty(), &TextBox::selectAll);
    menu->popup(event->globalPos());
}

void TextBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isReadOnly() && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TextBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // The cursor shows where the text would go.
    setCursorPosition(int(positionAt(event->position().x())));
    event->acceptProposedAction();
}

void TextBox::dropEvent(QDropEvent* event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Also drops any selection, so the dropped text is added and replaces nothing.
    setCursorPosition(int(positionAt(event->position().x())));
    insertAsStep(event->mimeData()->text());
    event->acceptProposedAction();
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_layout.lineCount() == 0)
        return;
    // The word under the pointer, without the blanks after it.
    const QString& stretch = m_layout.text();
    const int at = int(qBound(qsizetype(0), positionAt(event->position().x()) - m_start, stretch.size()));
    // One is added so that a pointer at the first letter of a word finds that word and not the one
    // before. In "one two", at 4 the search from 5 gives 4; from 4 it would give 0.
    const int begin = m_layout.previousCursorPosition(qMin(at + 1, int(stretch.size())), QTextLayout::SkipWords);
    int end = m_layout.nextCursorPosition(begin, QTextLayout::SkipWords);
    // In "one two" with the pointer at 1, the next word starts at 4 and the blank is taken off,
    // leaving 0 to 3. It never goes back past the pointer.
    while (end > at && stretch.at(end - 1).isSpace())
        --end;
    setSelection(int(m_start + begin), end - begin);
    m_mouseAnchor = m_start + begin;
    // While this runs, another press selects the whole text.
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
}

// QLineEdit's own focus handlers would select, blink and finish editing in its own text,
// which is empty: what they do for the text is done here.
void TextBox::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Reaching the box by keyboard selects all of it, unless something is selected already; a
    // click leaves the cursor to the mouse handler.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText())
        selectAll();
    restartBlinking();
    updateMicroFocus();
    update();
}

void TextBox::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // The selection outlives a change of window and a popup, such as the box's own menu, which
    // works on it.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    // Reported only after a change of the text since the last report; a popup doesn't count as
    // leaving the box.
    if (reason != Qt::PopupFocusReason && m_editedSinceFinished) {
        m_editedSinceFinished = false;
        emit editingFinished();
    }
    m_blink.stop();
    m_cursorOn = false;
    update();
}

void TextBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_cursorOn = !m_cursorOn;
        update();
    } else if (event->timerId() == m_tripleClick.timerId()) {
        // The time for a third click is over, so the next press is an ordinary one.
        m_tripleClick.stop();
    } else {
        QLineEdit::timerEvent(event);
    }
}

void TextBox::restartBlinking()
{
    if (!hasFocus())
        return;
    // Shown at once after each change, so the cursor doesn't vanish while it is being moved.
    m_cursorOn = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one showing and one hiding, so 1000 gives a timer of 500 milliseconds.
    // Under 2 the half would be zero, and the cursor stays on without blinking.
    if (flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

} // namespace platform
