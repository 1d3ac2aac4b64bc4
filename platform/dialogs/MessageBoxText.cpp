#include "MessageBoxText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace platform {

namespace {

// Characters laid out at a time: more than a view of the box holds at its width, so
// the first view costs a piece or two of the text, whatever its length.
constexpr qsizetype PieceLength = 4096;

// Room between the text and the scroll bar.
constexpr int TextMargin = 4;

// A screen reader reads the view as the box's text, as it reads the box's label.
class MessageBoxTextAccessible : public QAccessibleWidget {
public:
    explicit MessageBoxTextAccessible(MessageBoxText* view)
        : QAccessibleWidget(view, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const MessageBoxText*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleView(const QString& className, QObject* object)
{
    if (className == QLatin1String(MessageBoxText::staticMetaObject.className()))
        if (auto* view = qobject_cast<MessageBoxText*>(object))
            return new MessageBoxTextAccessible(view);
    return nullptr;
}

} // namespace

LineBreaker::LineBreaker(const QString& text, const QFont& font, qreal width)
    : m_text(text), m_font(font), m_width(width)
{
}

void LineBreaker::breakUntil(qsizetype count)
{
    while (!complete() && m_starts.size() < count)
        breakPiece();
}

// One paragraph, or a piece of a long one, at a time. The last line of a piece cut
// from a longer paragraph may run on past the cut: it is broken again as the first
// line of the next piece, so the lines are those of the whole paragraph.
void LineBreaker::breakPiece()
{
    qsizetype paragraphEnd = m_text.indexOf(u'\n', m_next);
    if (paragraphEnd < 0)
        paragraphEnd = m_text.size();
    qsizetype end = paragraphEnd;
    if (end - m_next > PieceLength) {
        end = m_next + PieceLength;
        if (m_text.at(end - 1).isHighSurrogate())
            --end;
    }
    const bool wholeParagraph = end == paragraphEnd;

    QTextLayout layout(m_text.mid(m_next, end - m_next), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<qsizetype> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    m_laidOut += end - m_next;

    if (starts.isEmpty())
        starts.append(0); // an empty paragraph is an empty line
    const qsizetype kept = wholeParagraph || starts.size() == 1 ? starts.size() : starts.size() - 1;
    for (qsizetype i = 0; i < kept; ++i)
        m_starts.append(m_next + starts[i]);
    if (wholeParagraph)
        m_next = paragraphEnd + 1;
    else
        m_next = kept < starts.size() ? m_next + starts[kept] : end;
}

QString LineBreaker::line(qsizetype index) const
{
    const qsizetype start = m_starts.at(index);
    const qsizetype end =
        index + 1 < m_starts.size() ? m_starts.at(index + 1) : qMin(m_next, m_text.size());
    QString text = m_text.mid(start, end - start);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

qsizetype LineBreaker::estimatedLineCount() const
{
    if (complete() || m_next == 0)
        return qMax<qsizetype>(1, m_starts.size());
    const double linesPerCharacter = double(m_starts.size()) / double(m_next);
    return m_starts.size() + qsizetype(std::ceil(double(m_text.size() - m_next) * linesPerCharacter));
}

MessageBoxText::MessageBoxText(const QString& text, QWidget* parent)
    : QAbstractScrollArea(parent), m_text(text)
{
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleView);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("MessageBoxText"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // There from the start, so the width of the lines never changes under the reader.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Drawn on the box's own background, as the label it stands in for.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
}

qreal MessageBoxText::lineWidth(int viewportWidth)
{
    return qMax(1, viewportWidth - TextMargin);
}

int MessageBoxText::visibleLines() const
{
    return qMax(1, viewport()->height() / fontMetrics().lineSpacing());
}

// Breaks the lines in view and sets the scroll bar from them and an estimate of the rest.
void MessageBoxText::layOutView()
{
    // Setting the range can move the value, which calls back here.
    if (!m_lines || m_layingOut)
        return;
    m_layingOut = true;
    QScrollBar* bar = verticalScrollBar();
    const int lines = visibleLines();
    m_lines->breakUntil(qsizetype(bar->value()) + lines + 1);
    const qsizetype last = qMax<qsizetype>(0, m_lines->estimatedLineCount() - lines);
    bar->setPageStep(lines);
    bar->setRange(0, int(qMin<qsizetype>(last, std::numeric_limits<int>::max())));
    m_layingOut = false;
}

void MessageBoxText::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const qreal width = lineWidth(viewport()->width());
    if (!m_lines || m_width != width) {
        m_width = width;
        m_lines = std::make_unique<LineBreaker>(m_text, font(), width);
    }
    layOutView();
}

void MessageBoxText::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_lines) {
        m_lines = std::make_unique<LineBreaker>(m_text, font(), m_width);
        layOutView();
        viewport()->update();
    }
}

void MessageBoxText::scrollContentsBy(int, int)
{
    layOutView();
    viewport()->update();
}

void MessageBoxText::paintEvent(QPaintEvent*)
{
    if (!m_lines)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = fontMetrics().lineSpacing();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype end = first + visibleLines() + 1;
    m_lines->breakUntil(end);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    int y = 0;
    for (qsizetype i = first; i < qMin(end, m_lines->lineCount()); ++i, y += spacing) {
        QTextLayout layout(m_lines->line(i), font());
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        layout.draw(&painter, QPointF(0, y));
    }
}

} // namespace platform
