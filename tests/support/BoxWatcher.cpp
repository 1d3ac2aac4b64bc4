#include "BoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

BoxWatcher::BoxWatcher()
{
    m_default = press(QMessageBox::NoButton);
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::poll);
    m_timer.start();
}

BoxWatcher::~BoxWatcher() = default;

QMessageBox* BoxWatcher::visibleBox()
{
    // With boxes nested, the one that takes input is the enabled one: the newest. A box
    // may be a window of its own or drawn inside the window it belongs to.
    QMessageBox* found = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QList<QMessageBox*> boxes = (*it)->findChildren<QMessageBox*>();
        if (auto* box = qobject_cast<QMessageBox*>(*it))
            boxes.prepend(box);
        for (QMessageBox* box : std::as_const(boxes)) {
            if (!box->isVisible())
                continue;
            if (box->isEnabled())
                return box;
            found = box;
        }
    }
    return found;
}

BoxWatcher::Action BoxWatcher::press(QMessageBox::StandardButton button)
{
    return [button](QMessageBox* box) {
        QAbstractButton* target = button == QMessageBox::NoButton ? box->defaultButton() : box->button(button);
        if (!target)
            target = box->buttons().value(0);
        target->click();
    };
}

BoxWatcher::Action BoxWatcher::key(Qt::Key key)
{
    return [key](QMessageBox* box) { QTest::keyClick(box, key); };
}

BoxWatcher::Action BoxWatcher::closeBox()
{
    return [](QMessageBox* box) { box->close(); };
}

BoxWatcher::Action BoxWatcher::after(std::function<void()> first, Action action)
{
    return [first, action](QMessageBox* box) {
        first();
        action(box);
    };
}

void BoxWatcher::poll()
{
    QMessageBox* box = visibleBox();
    if (!box || box == m_handling)
        return;
    SeenBox s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    for (QAbstractButton* b : box->buttons())
        s.buttons.append(box->standardButton(b));
    if (auto* d = box->defaultButton())
        s.defaultButton = box->standardButton(d);
    seen.append(s);
    Action action = m_actions.isEmpty() ? m_default : m_actions.takeFirst();
    // Answer from a fresh event, so that an answer which opens another box (and so
    // runs a nested loop) does not stall this poll.
    m_handling = box;
    QTimer::singleShot(0, box, [this, box, action] {
        action(box);
        if (m_handling == box)
            m_handling = nullptr;
    });
}
