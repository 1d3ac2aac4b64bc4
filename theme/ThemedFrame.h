#pragma once
// The window frame the program draws itself around a form's client area: caption bar
// with the form's caption and a close button, borders, and the client background.
// The caption bar moves the window through the window system's own move.

#include "Looks.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace platform {
class Form;
}

namespace theme {

class ThemedFrame : public QWidget {
    Q_OBJECT
public:
    ThemedFrame(platform::Form* form, QWidget* client, std::shared_ptr<const Looks> looks);

    QRect captionRect() const;
    QRect closeButtonRect() const;
    // Whether the frame shows its active look (the form is the active window).
    bool activeLook() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintCaption(QPainter& painter, bool active);
    void paintBorders(QPainter& painter);
    void setCloseHot(bool hot);

    QPointer<platform::Form> m_form;
    std::shared_ptr<const Looks> m_looks;
    bool m_closeHot = false;
    bool m_closePressed = false;
    bool m_dragging = false; // moving the window ourselves where the system cannot
    QPoint m_dragOffset;
};

} // namespace theme
