#pragma once
// Keys typed into a widget as a user types them.

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

// Types text as from a keyboard: Shift goes down on its own before a separator such as
// ':'; the arrows ↑ ↓ ⇞ stand for the keys Up, Down and Page Up; characters that no key of
// a US keyboard carries come as an input method sends them, a run of them as one word of
// text without a key ("下午" is committed whole), but a digit of another script comes on
// its own, as from a key of that script's keyboard ("۱", then "۴").
inline void typeKeys(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\u2191' || c == u'\u2193' || c == u'\u21de') {
            QTest::keyClick(widget, c == u'\u2191' ? Qt::Key_Up : c == u'\u2193' ? Qt::Key_Down : Qt::Key_PageUp);
        } else if (c.unicode() >= 128) {
            qsizetype end = i + 1;
            while (!c.isDigit() && end < text.size() && text[end].unicode() >= 128 && !text[end].isDigit())
                ++end;
            const QString word = text.mid(i, end - i);
            i = end - 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, word);
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, word);
            QApplication::sendEvent(widget, &release);
        } else if (c.isLetterOrNumber()) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::keyPress(widget, Qt::Key_Shift);
            QTest::keyClick(widget, c.toLatin1(), Qt::ShiftModifier);
            QTest::keyRelease(widget, Qt::Key_Shift);
        }
    }
}

// A click with the mouse just right of the given character of a picker's text.
inline void clickIntoPicker(QDateTimeEdit* picker, int character)
{
    QLineEdit* edit = picker->findChild<QLineEdit*>();
    QVERIFY(edit);
    edit->setCursorPosition(character);
    const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint inside(cursor.center().x() + 2, edit->height() / 2);
    edit->setCursorPosition(edit->text().size());
    QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
}
