#pragma once
// Answers the program's real message boxes from a test, as a user would, and keeps
// what each box showed.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <functional>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class BoxWatcher : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QMessageBox*)>;

    BoxWatcher();
    ~BoxWatcher() override;

    // Queues the answer for the next box that comes up; boxes beyond the queue are
    // answered with the default action (press the default button).
    void then(Action action) { m_actions.append(std::move(action)); }
    void setDefaultAction(Action action) { m_default = std::move(action); }

    static Action press(QMessageBox::StandardButton button);
    static Action key(Qt::Key key);
    static Action closeBox();
    // Waits (in the box's loop) until the condition holds, then runs the action.
    static Action after(std::function<void()> first, Action action);

    QList<SeenBox> seen;

    // The visible message box, if any.
    static QMessageBox* visibleBox();

private:
    void poll();
    QTimer m_timer;
    QList<Action> m_actions;
    Action m_default;
    QMessageBox* m_handling = nullptr;
};
