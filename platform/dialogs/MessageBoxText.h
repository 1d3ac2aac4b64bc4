#pragma once
// The text of a message box too long for the box's own label: a read-only view that
// breaks into lines only as much of the text as has been scrolled into view, so a box
// with a megabyte of text comes up as quickly as one with a sentence.

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QString>
#include <memory>

namespace platform {

// Breaks a plain text into lines of a given width, from the top and only as far as asked.
// A line feed ends a paragraph; a word wider than the line is broken anywhere.
class LineBreaker {
public:
    LineBreaker(const QString& text, const QFont& font, qreal width);

    // Breaks lines until at least `count` are known or the text has ended.
    void breakUntil(qsizetype count);
    bool complete() const { return m_next > m_text.size(); }
    qsizetype lineCount() const { return m_starts.size(); }
    // The text of a known line, without its line feed.
    QString line(qsizetype index) const;
    // The known lines and, until the text has ended, an estimate of the rest.
    qsizetype estimatedLineCount() const;
    // How many characters of the text went through a text layout so far.
    qsizetype charactersLaidOut() const { return m_laidOut; }

private:
    void breakPiece();

    QString m_text;
    QFont m_font;
    qreal m_width;
    QList<qsizetype> m_starts; // where each known line starts in m_text
    qsizetype m_next = 0;      // where the first line not yet known starts
    qsizetype m_laidOut = 0;
};

class MessageBoxText : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MessageBoxText(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // The width of the lines in a view `viewportWidth` wide.
    static qreal lineWidth(int viewportWidth);
    // The lines broken so far (for tests: how much work showing the text took).
    const LineBreaker* lines() const { return m_lines.get(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int visibleLines() const;
    void layOutView();

    QString m_text;
    qreal m_width = 0;
    std::unique_ptr<LineBreaker> m_lines;
    bool m_layingOut = false;
};

} // namespace platform
