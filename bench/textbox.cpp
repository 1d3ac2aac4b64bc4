// The main window's text box (Qt's QLineEdit) holding a long reminder text: how long each
// change of the window's state takes once the text is in the box (disable and enable, as
// the overlay does; a new palette; focus in and out), each followed by a repaint.
//
//   tockly_bench_textbox [CHARS] [ROUNDS]
// prints the median milliseconds of each change over ROUNDS rounds (defaults 1000000, 3),
// then of what a screen reader asks of the box: where a character near the cursor lies
// (once as is, once after the cursor moved), the character at a point, the word at the
// cursor; and then of keys typed into the text, each followed by a repaint: a letter at
// the end, a letter in the middle, Backspace in the middle. For information: the program
// keeps no goal for a text of that length.

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/Application.h"
#include "theme/Theme.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void measure(QLineEdit* edit, const QString& text, int rounds)
{
    const qsizetype chars = text.size();
    Form1->show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    edit->setText(text);
    Form1->repaint();
    std::printf("setText %.1f ms\n", clock.nsecsElapsed() / 1e6);

    const QPalette normal = Form1->palette();
    QPalette other = normal;
    other.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe0));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"disable", [] { Form1->setEnabled(false); }},
        {"enable", [] { Form1->setEnabled(true); }},
        {"palette", [&] { Form1->setPalette(other); }},
        {"palette back", [&] { Form1->setPalette(normal); }},
        {"focus in", [&] { edit->setFocus(Qt::OtherFocusReason); }},
        {"focus out", [] { Form1->Button_run_notification->setFocus(Qt::OtherFocusReason); }},
    };
    std::vector<std::vector<double>> times(changes.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < changes.size(); ++i) {
            clock.restart();
            changes[i].second();
            QCoreApplication::processEvents();
            Form1->repaint();
            times[i].push_back(clock.nsecsElapsed() / 1e6);
        }
    for (size_t i = 0; i < changes.size(); ++i) {
        std::vector<double>& t = times[i];
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        std::printf("%-13s median %.2f ms\n", changes[i].first, t[t.size() / 2]);
    }

    QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(edit)->textInterface();
    const int end = int(edit->text().size());
    const QPoint middle = edit->mapToGlobal(edit->rect().center());
    int sink = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> questions = {
        {"characterRect", [&] { sink += read->characterRect(end - 5).x(); }},
        {"  after a move",
         [&] {
             edit->setCursorPosition(edit->cursorPosition() == end ? end - 1 : end);
             sink += read->characterRect(end - 5).x();
         }},
        {"offsetAtPoint", [&] { sink += read->offsetAtPoint(middle); }},
        {"word at cursor",
         [&] {
             int start = 0, stop = 0;
             sink += read->textAtOffset(end - 5, QAccessible::WordBoundary, &start, &stop).size();
         }},
    };
    std::vector<std::vector<double>> answers(questions.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < questions.size(); ++i) {
            clock.restart();
            questions[i].second();
            answers[i].push_back(clock.nsecsElapsed() / 1e6);
        }
    for (size_t i = 0; i < questions.size(); ++i) {
        std::vector<double>& t = answers[i];
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        std::printf("%-14s median %.3f ms\n", questions[i].first, t[t.size() / 2]);
    }

    // Keys, as the window gets them from the keyboard.
    const auto key = [&](int code, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &release);
        QCoreApplication::processEvents();
        Form1->repaint();
    };
    edit->setFocus(Qt::OtherFocusReason);
    const int keyRounds = rounds;
    const std::vector<std::pair<const char*, std::function<void()>>> keys = {
        {"key at the end",
         [&] {
             edit->setCursorPosition(int(edit->text().size()));
             Form1->repaint();
             clock.restart();
             key(Qt::Key_A, QStringLiteral("a"));
         }},
        {"key in the middle",
         [&] {
             edit->setCursorPosition(int(edit->text().size() / 2));
             Form1->repaint();
             clock.restart();
             key(Qt::Key_B, QStringLiteral("b"));
         }},
        {"backspace",
         [&] {
             edit->setCursorPosition(int(edit->text().size() / 2));
             Form1->repaint();
             clock.restart();
             key(Qt::Key_Backspace, QString());
         }},
    };
    std::vector<std::vector<double>> typed(keys.size());
    for (int round = 0; round < keyRounds; ++round)
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i].second();
            typed[i].push_back(clock.nsecsElapsed() / 1e6);
        }
    for (size_t i = 0; i < keys.size(); ++i) {
        std::vector<double>& t = typed[i];
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        std::printf("%-17s median %.2f ms\n", keys[i].first, t[t.size() / 2]);
    }
    // The text stays whole: each round adds two letters and deletes one.
    if (edit->text().size() != chars + keyRounds)
        std::printf("text kept: no (%lld characters)\n", static_cast<long long>(edit->text().size()));
    else
        std::printf("text kept: yes\n");
    std::printf("(%d)\n", sink != 0);
}

} // namespace

int main(int argc, char** argv)
{
    platform::Application application(argc, argv);
    const int chars = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    theme::registerFonts();
    theme::trySetStyle(QStringLiteral("Brisko_3_2"));
    app::createForms();
    // Words of a few letters, as a long pasted text would have.
    QString text;
    text.reserve(chars);
    while (text.size() < chars)
        text += QStringLiteral("tea time ");
    text.truncate(chars);
    measure(Form1->Edit1, text, rounds);
    app::destroyForms();
    return 0;
}
