#include "TextBoxAccessible.h"

#include "TextBox.h"

#include <QTextBoundaryFinder>
#include <QValidator>

namespace platform {

namespace {

constexpr qsizetype kNone = -1;    // there is no such boundary in the text
constexpr qsizetype kUnknown = -2; // it can't be told from the window: look at a wider one

// Boundaries between characters, words or sentences, found in a window of the text. The
// rules for them look at a few characters around a position (once the window is cut next
// to a letter), so a boundary found well inside the window is one of the whole text; near
// an edge where the window cuts the text, none is trusted.
class Boundaries {
public:
    Boundaries(QTextBoundaryFinder::BoundaryType type, const QString& text, qsizetype from, qsizetype to,
               qsizetype margin)
        : m_finder(type, text.constData() + from, to - from), m_from(from), m_to(to), m_length(text.size()),
          m_margin(margin)
    {
    }

    // The last edge of an item at or before `position` (before it only, unless `inclusive`).
    qsizetype previous(qsizetype position, bool inclusive)
    {
        m_finder.setPosition(position - m_from);
        qsizetype at = inclusive && m_finder.isAtBoundary() ? m_finder.position() : m_finder.toPreviousBoundary();
        for (; at >= 0; at = m_finder.toPreviousBoundary()) {
            if (!trusted(m_from + at))
                return kUnknown;
            if (isItemEdge(m_from + at))
                return m_from + at;
        }
        return kNone;
    }

    // The first edge of an item after `position`.
    qsizetype next(qsizetype position)
    {
        m_finder.setPosition(position - m_from);
        for (qsizetype at = m_finder.toNextBoundary(); at >= 0; at = m_finder.toNextBoundary()) {
            if (!trusted(m_from + at))
                return kUnknown;
            if (isItemEdge(m_from + at))
                return m_from + at;
        }
        return kNone;
    }

private:
    bool trusted(qsizetype position) const
    {
        return (m_from == 0 || position - m_from >= m_margin) && (m_to == m_length || m_to - position >= m_margin);
    }
    // Where a word (or sentence, or character) starts or ends; the blanks and marks between
    // two words make one item of their own, as in Qt's text interfaces.
    bool isItemEdge(qsizetype position) const
    {
        return position == 0 || position == m_length ||
               (m_finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem));
    }

    QTextBoundaryFinder m_finder;
    qsizetype m_from;
    qsizetype m_to;
    qsizetype m_length;
    qsizetype m_margin;
};

QAccessibleInterface* textBoxFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(TextBox::staticMetaObject.className()) && object && object->isWidgetType())
        return new TextBoxAccessible(static_cast<TextBox*>(object));
    return nullptr;
}

} // namespace

TextBoxAccessible::TextBoxAccessible(TextBox* box) : QAccessibleWidget(box, QAccessible::EditableText)
{
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

void TextBoxAccessible::install()
{
    static const bool installed = (QAccessible::installFactory(textBoxFactory), true);
    Q_UNUSED(installed);
}

TextBox* TextBoxAccessible::box() const { return static_cast<TextBox*>(widget()); }

QString TextBoxAccessible::text(QAccessible::Text t) const
{
    QString str;
    if (t == QAccessible::Value) {
        if (box()->echoMode() == QLineEdit::Normal)
            str = box()->text();
        else if (box()->echoMode() != QLineEdit::NoEcho)
            str = QString(box()->text().size(), u'*');
    }
    if (str.isEmpty())
        str = QAccessibleWidget::text(t);
    if (str.isEmpty() && t == QAccessible::Description)
        str = box()->placeholderText();
    return str;
}

void TextBoxAccessible::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    QString newText = text;
    if (const QValidator* validator = box()->validator()) {
        int position = 0;
        if (validator->validate(newText, position) != QValidator::Acceptable)
            return;
    }
    box()->setText(newText);
}

QAccessible::State TextBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = box()->isReadOnly();
    state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void* TextBoxAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void TextBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !box()->hasSelectedText())
        return;
    *startOffset = box()->selectionStart();
    *endOffset = box()->selectionEnd();
}

int TextBoxAccessible::selectionCount() const { return box()->hasSelectedText() ? 1 : 0; }

void TextBoxAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TextBoxAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        box()->deselect();
}

void TextBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        box()->setSelection(startOffset, endOffset - startOffset);
}

int TextBoxAccessible::cursorPosition() const { return box()->cursorPosition(); }

void TextBoxAccessible::setCursorPosition(int position) { box()->setCursorPosition(position); }

QString TextBoxAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset || box()->echoMode() != QLineEdit::Normal)
        return QString();
    return box()->text().mid(startOffset, endOffset - startOffset);
}

QString TextBoxAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    return textItem(Where::Before, offset, boundaryType, startOffset, endOffset);
}

QString TextBoxAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    return textItem(Where::After, offset, boundaryType, startOffset, endOffset);
}

QString TextBoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    return textItem(Where::At, offset, boundaryType, startOffset, endOffset);
}

QString TextBoxAccessible::textItem(Where where, int offset, QAccessible::TextBoundaryType boundaryType,
                                    int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    if (box()->echoMode() != QLineEdit::Normal)
        return QString();
    const QString text = box()->text();
    const qsizetype length = text.size();
    qsizetype at = offset == -2 ? box()->cursorPosition() : offset == -1 ? length : offset;
    if (length == 0 || at < 0 || at > length)
        return QString();

    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    default:
        // One line and one paragraph: the whole text, with nothing before or after it.
        if (where == Where::At) {
            *startOffset = 0;
            *endOffset = int(length);
            return text;
        }
        return QString();
    }
    if (where == Where::At && at == length) {
        *startOffset = *endOffset = int(length);
        return QString();
    }

    // A few hundred characters around the offset tell the item in all but a long word or
    // sentence; for those the window grows until it holds the item (at worst, the text).
    // The window is cut next to a letter (or digit), where the rules start afresh: runs of
    // blanks, marks and punctuation carry context of any length (the end of a sentence
    // followed by a thousand blanks).
    const auto anchors = [type](QChar c) {
        return type == QTextBoundaryFinder::Sentence ? c.isLetter() : c.isLetterOrNumber();
    };
    for (qsizetype radius = 256;; radius *= 2) {
        qsizetype from = qMax<qsizetype>(0, at - radius);
        while (from > 0 && !anchors(text.at(from)))
            --from;
        qsizetype to = qMin(length, at + radius);
        while (to < length && !anchors(text.at(to - 1)))
            ++to;
        Boundaries boundaries(type, text, from, to, radius / 4);
        qsizetype start = kUnknown;
        qsizetype end = kUnknown;
        switch (where) {
        case Where::Before:
            end = boundaries.previous(at, true);
            if (end == 0)
                return QString(); // nothing before the first item
            if (end > 0)
                start = boundaries.previous(end, false);
            break;
        case Where::At:
            start = boundaries.previous(at, true);
            if (start >= 0)
                end = boundaries.next(start);
            break;
        case Where::After:
            start = boundaries.next(at);
            if (start == kNone || start == length)
                return QString(); // nothing after the last item
            if (start >= 0)
                end = boundaries.next(start);
            break;
        }
        if (start >= 0 && end >= 0) {
            *startOffset = int(start);
            *endOffset = int(end);
            return text.mid(start, end - start);
        }
    }
}

int TextBoxAccessible::characterCount() const { return int(box()->text().size()); }

QRect TextBoxAccessible::characterRect(int offset) const
{
    if (box()->echoMode() != QLineEdit::Normal)
        return QRect();
    box()->layOutView();
    const QRect rect = box()->characterRect(offset);
    if (rect.isNull())
        return QRect();
    return QRect(box()->mapToGlobal(rect.topLeft()), rect.size());
}

int TextBoxAccessible::offsetAtPoint(const QPoint& point) const
{
    box()->layOutView();
    return int(box()->characterAt(box()->mapFromGlobal(point)));
}

void TextBoxAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The view follows the cursor: bring in the end, then the start.
    box()->setCursorPosition(endIndex);
    box()->setCursorPosition(startIndex);
}

QString TextBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and one colour for the whole text.
    *startOffset = *endOffset = offset;
    return QString();
}

// Edits as the user's own (undoable), not a new text.
void TextBoxAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, QString()); }

void TextBoxAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void TextBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    const int length = int(box()->text().size());
    if (startOffset < 0 || startOffset > endOffset || endOffset > length)
        return;
    box()->setSelection(startOffset, endOffset - startOffset);
    box()->insert(text);
}

} // namespace platform
