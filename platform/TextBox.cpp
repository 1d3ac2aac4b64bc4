#include "TextBox.h"

#include "TextBoxAccessible.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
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
    const qsizetype from = qMax<qsizetype>(0, index - 32);
    const qsizetype to = qMin(text.size(), index + 32);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    finder.setPosition(index - from);
    if (finder.isAtBoundary())
        return index;
    const qsizetype before = finder.toPreviousBoundary();
    return before < 0 ? index : from + before;
}

} // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    m_layout.setCacheEnabled(true);
    // QLineEdit repaints only the pieces it thinks changed, where it thinks its text
    // lies; the text lies where this box draws it, and drawing the whole box is cheap.
    const auto repaint = [this] {
        restartBlinking();
        update();
    };
    connect(this, &QLineEdit::textChanged, this, [this, repaint] {
        ++m_textChanges;
        repaint();
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, repaint);
    connect(this, &QLineEdit::selectionChanged, this, repaint);
    TextBoxAccessible::install();
}

qsizetype TextBox::stretchLength() const
{
    // Enough characters to fill the view many times over at any usual width of a glyph.
    return qMax<qsizetype>(4096, 8 * qsizetype(width()));
}

void TextBox::layOut(const QString& text, qsizetype start, qsizetype end)
{
    m_start = start;
    m_layout.setText(text.mid(start, end - start));
    m_layout.setFont(font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    m_layout.setTextOption(option);
    if (!m_preedit.isEmpty() && cursorPosition() >= start && cursorPosition() <= end)
        m_layout.setPreeditArea(cursorPosition() - start, m_preedit);
    else
        m_layout.setPreeditArea(-1, QString());
    m_layout.beginLayout();
    m_layout.createLine();
    m_layout.endLayout();
    m_laidOut += end - start;
}

void TextBox::scrollToCursor(const QString& text, int room)
{
    const qsizetype length = text.size();
    const qsizetype cursor = qBound(qsizetype(0), qsizetype(cursorPosition()), length);
    const qsizetype stretch = stretchLength();
    // QLineEdit's rules, in the coordinates of the stretch: `scroll` is how far the
    // stretch's start lies left of the view.
    auto follow = [&](int scroll, bool wholeText) {
        const QTextLine line = m_layout.lineAt(0);
        const int cursorX = qRound(line.cursorToX(int(cursor - m_start)));
        const int used = qRound(line.naturalTextWidth()) + 1;
        const bool reachesEnd = m_start + m_layout.text().size() >= length;
        if (wholeText && used <= room)
            return 0;
        if (cursorX - scroll >= room)
            return cursorX - room + 1;
        if (cursorX - scroll < 0 && scroll < used)
            return cursorX;
        if (reachesEnd && used - scroll < room)
            return used - room + 1;
        return wholeText ? qMax(0, scroll) : scroll;
    };

    if (length <= stretch) {
        layOut(text, 0, length);
        const int scroll = qRound(m_layout.lineAt(0).cursorToX(int(qMin(m_first, length)))) - m_firstX;
        m_first = 0;
        m_firstX = -follow(scroll, true);
        return;
    }

    qsizetype start = graphemeStart(text, qMin(m_first, length));
    int scroll = -m_firstX;
    if (cursor < start) {
        start = cursor; // the cursor comes in at the left edge
        scroll = 0;
    } else if (cursor > start + stretch) {
        start = graphemeStart(text, cursor - stretch / 2);
        scroll = std::numeric_limits<int>::min() / 2; // decided below, from the cursor
    }
    layOut(text, start, qMin(length, start + stretch));
    if (scroll == std::numeric_limits<int>::min() / 2)
        scroll = qRound(m_layout.lineAt(0).cursorToX(int(cursor - start))) - room + 1;
    scroll = follow(scroll, false);
    if (scroll < 0 && start > 0) {
        // The view reaches left of the stretch: start the stretch earlier.
        const qsizetype earlier = graphemeStart(text, qMax<qsizetype>(0, start - stretch / 2));
        layOut(text, earlier, qMin(length, earlier + stretch));
        scroll += qRound(m_layout.lineAt(0).cursorToX(int(start - earlier)));
        start = earlier;
        scroll = start == 0 ? qMax(0, scroll) : scroll;
    }
    m_first = start;
    m_firstX = -scroll;
    if (scroll > 2 * room) {
        // Keep the anchor near the view, so the next stretch starts close to it.
        const QTextLine line = m_layout.lineAt(0);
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
    const int top = contents.y() + (contents.height() - height + 1) / 2;
    return QRect(contents.x() + kSideMargin, top, contents.width() - 2 * kSideMargin, height);
}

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
    const ViewKey key = viewKey();
    scrollToCursor(displayText(), key.area.width() - 2 * kSideMargin);
    m_laidOut += m_layout.text().size(); // measured once more for its inked height
    m_line = lineRect();
    m_viewKey = key;
}

QPoint TextBox::stretchOrigin() const
{
    const QTextLine line = m_layout.lineAt(0);
    return QPoint(m_line.x() + m_firstX - qRound(line.cursorToX(int(m_first - m_start))),
                  m_line.y() - (qRound(line.ascent()) - fontMetrics().ascent()));
}

QRect TextBox::characterRect(qsizetype offset) const
{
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
    return QRect(qMin(x1, x2), origin.y() + qRound(line.y()), qAbs(x2 - x1), qRound(line.height()));
}

qsizetype TextBox::characterAt(QPoint point) const
{
    if (m_layout.lineCount() == 0 || !rect().contains(point))
        return -1;
    const QTextLine line = m_layout.lineAt(0);
    const qsizetype local = line.xToCursor(point.x() - stretchOrigin().x(), QTextLine::CursorOnCharacter);
    return qMin<qsizetype>(m_start + local, displayText().size());
}

void TextBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = textArea();
    painter.setClipRect(contents);

    updateView();
    const QPointF origin = stretchOrigin();

    const QPalette palette = this->palette();
    painter.setPen(palette.text().color());
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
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
    if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle)
        return cursorRectangle();
    return QLineEdit::inputMethodQuery(query);
}

void TextBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && m_tripleClick.isActive()) {
        m_tripleClick.stop();
        selectAll();
        return;
    }
    const qsizetype position = positionAt(event->position().x());
    if (event->modifiers() & Qt::ShiftModifier) {
        if (!hasSelectedText())
            m_anchor = cursorPosition();
        else if (cursorPosition() == selectionStart())
            m_anchor = selectionEnd();
        else
            m_anchor = selectionStart();
        setSelection(int(m_anchor), int(position - m_anchor));
    } else {
        deselect();
        setCursorPosition(int(position));
        m_anchor = position;
    }
}

void TextBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const qsizetype position = positionAt(event->position().x());
    if (position == m_anchor) {
        deselect();
        setCursorPosition(int(position));
    } else {
        setSelection(int(m_anchor), int(position - m_anchor));
    }
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_layout.lineCount() == 0)
        return;
    // The word under the pointer, without the blanks after it.
    const QString& stretch = m_layout.text();
    const int at = int(qBound(qsizetype(0), positionAt(event->position().x()) - m_start, stretch.size()));
    const int begin = m_layout.previousCursorPosition(qMin(at + 1, int(stretch.size())), QTextLayout::SkipWords);
    int end = m_layout.nextCursorPosition(begin, QTextLayout::SkipWords);
    while (end > at && stretch.at(end - 1).isSpace())
        --end;
    setSelection(int(m_start + begin), end - begin);
    m_anchor = m_start + begin;
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
}

void TextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    restartBlinking();
    update();
}

void TextBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_blink.stop();
    m_cursorOn = false;
    update();
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    m_preedit = event->preeditString();
    QLineEdit::inputMethodEvent(event);
    update();
}

void TextBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_cursorOn = !m_cursorOn;
        update();
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else {
        QLineEdit::timerEvent(event);
    }
}

void TextBox::restartBlinking()
{
    if (!hasFocus())
        return;
    m_cursorOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

} // namespace platform
