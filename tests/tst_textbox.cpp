// Editing in the text box: it keeps its own text, so every key, click, paste and input
// method's text is handled here, and must come out as in Qt's line edit; and with a text
// of a megabyte a key costs work on the stretch in view, not on the whole text.

#include "support/TestMain.h"

#include "platform/TextBox.h"

#include <QAccessible>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <limits>
#include <tuple>

using platform::TextBox;

namespace {

// One step typed by a user: "Ctrl+Left" and the like, "Undo" or "Redo" as the platform
// binds them, or "=text" typed as it is.
template <class Edit>
void press(Edit* edit, const QString& step)
{
    if (step.startsWith(u'=')) {
        for (const uint c : step.mid(1).toUcs4()) {
            if (c < 0x80)
                QTest::keyClick(edit, char(c));
            else // a key of another keyboard: its text alone
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1), Qt::NoModifier);
        }
    } else if (step == QLatin1String("Undo"))
        QTest::keySequence(edit, QKeySequence(QKeySequence::Undo));
    else if (step == QLatin1String("Redo"))
        QTest::keySequence(edit, QKeySequence(QKeySequence::Redo));
    else
        QTest::keySequence(edit, QKeySequence::fromString(step));
}

// What a user sees of an edit box, and what its owner reads of it.
struct State {
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    QString selected;
    bool undo = false;
    bool redo = false;
    int textChanged = 0;
    int textEdited = 0;
    bool operator==(const State&) const = default;
};

QString describe(const State& s)
{
    return QStringLiteral("\"%1\" cursor %2 selection %3 \"%4\" undo %5 redo %6 changed %7 edited %8")
        .arg(s.text.left(80)).arg(s.cursor).arg(s.selectionStart).arg(s.selected.left(40)).arg(s.undo)
        .arg(s.redo).arg(s.textChanged).arg(s.textEdited);
}

template <class Edit>
State stateOf(const Edit& edit, const QSignalSpy& changed, const QSignalSpy& edited)
{
    return {edit.text(),          edit.cursorPosition(),     edit.selectionStart(),
            edit.selectedText(),  edit.isUndoAvailable(),    edit.isRedoAvailable(),
            int(changed.count()), int(edited.count())};
}

// A long text of numbered words, none alike.
QString longText(qsizetype length)
{
    QString text;
    text.reserve(length + 16);
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("w%1 ").arg(i, 6, 10, QLatin1Char('0'));
    return text;
}

} // namespace

class TestTextBox : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    // The same keys into the box and into Qt's line edit leave the same text, cursor,
    // selection, undo and redo, and the same signals, after every step.
    void editsAsLineEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QStringList>("steps");
        const QString words = QStringLiteral("Water the plants, then (at four) tea... ok?  Done");
        QTest::newRow("typing at the end") << QStringLiteral("Tea") << 3 << QStringList{"= at four"};
        QTest::newRow("typing in the middle") << QStringLiteral("Tea four") << 4 << QStringList{"=at ", "=!"};
        QTest::newRow("typing over a selection")
            << QStringLiteral("Tea at four") << 11 << QStringList{"Shift+Left", "Shift+Left", "Shift+Left", "=5"};
        QTest::newRow("arrows collapse a selection")
            << QStringLiteral("Tea at four") << 4 << QStringList{"Shift+Right", "Shift+Right", "Left", "Shift+Right", "Right", "=x"};
        QTest::newRow("home and end") << words << 10
                                      << QStringList{"Home", "=<", "End", "=>", "Shift+Home", "Shift+Right"};
        QTest::newRow("word moves") << words << 0
                                    << QStringList{"Ctrl+Right", "Ctrl+Right", "Ctrl+Right", "Ctrl+Right", "Ctrl+Right",
                                                   "Ctrl+Right", "Ctrl+Right", "Ctrl+Right", "Ctrl+Right", "Ctrl+Right",
                                                   "Ctrl+Left", "Ctrl+Left", "Ctrl+Left", "Ctrl+Shift+Left"};
        QTest::newRow("word moves from the end") << words << int(words.size())
                                                 << QStringList{"Ctrl+Left", "Ctrl+Left", "Ctrl+Left", "Ctrl+Left",
                                                                "Ctrl+Left", "Ctrl+Shift+Right", "Ctrl+Shift+Right"};
        QTest::newRow("delete words") << words << 18 << QStringList{"Ctrl+Backspace", "Ctrl+Del", "Ctrl+Del"};
        QTest::newRow("backspace and delete")
            << QStringLiteral("Tea at four") << 6 << QStringList{"Backspace", "Backspace", "Del", "Del", "=x"};
        // An accent after its letter: Backspace takes the accent alone, Delete the pair,
        // and an arrow steps over the pair; a character outside the BMP goes whole.
        QTest::newRow("clusters and surrogates")
            << QStringLiteral("cafe\u0301 \U0001fad6 tea") << 5
            << QStringList{"Backspace", "=\u0301", "Left", "Left", "Del", "Right", "Right", "Backspace", "Left", "Del"};
        QTest::newRow("select all and type")
            << QStringLiteral("Tea at four") << 2 << QStringList{"Ctrl+A", "=Coffee", "Ctrl+A", "Del"};
        QTest::newRow("undo and redo typing")
            << QStringLiteral("Tea") << 3
            << QStringList{"=abc", "Left", "=d", "Backspace", "Undo", "Undo", "Redo", "Undo", "Undo", "Redo"};
        QTest::newRow("undo a deletion")
            << QStringLiteral("Tea at four") << 11 << QStringList{"Backspace", "Backspace", "Undo", "=x", "Undo"};
        QTest::newRow("cut and paste")
            << QStringLiteral("Tea at four") << 3
            << QStringList{"Shift+Home", "Ctrl+X", "End", "Ctrl+V", "Ctrl+V", "Undo", "Undo"};
        QTest::newRow("copy and paste over a selection")
            << QStringLiteral("Tea at four") << 0
            << QStringList{"Shift+Right", "Shift+Right", "Shift+Right", "Ctrl+C", "End", "Shift+Left", "Shift+Left", "Ctrl+V"};
        QTest::newRow("keys that do not edit")
            << QStringLiteral("Tea") << 1 << QStringList{"Up", "Down", "Escape", "Ctrl+B", "F2"};
    }
    void editsAsLineEdit()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QStringList, steps);
        QWidget window;
        QLineEdit reference(&window);
        TextBox box(&window);
        reference.setText(text);
        box.setText(text);
        reference.setCursorPosition(cursor);
        box.setCursorPosition(cursor);
        QSignalSpy referenceChanged(&reference, &QLineEdit::textChanged);
        QSignalSpy referenceEdited(&reference, &QLineEdit::textEdited);
        QSignalSpy boxChanged(&box, &QLineEdit::textChanged);
        QSignalSpy boxEdited(&box, &QLineEdit::textEdited);
        QString clip;
        for (const QString& step : steps) {
            // Each starts from the same clipboard, and leaves the same in it.
            QGuiApplication::clipboard()->setText(clip);
            press(&reference, step);
            const QString referenceClip = QGuiApplication::clipboard()->text();
            QGuiApplication::clipboard()->setText(clip);
            press(&box, step);
            QCOMPARE(QGuiApplication::clipboard()->text(), referenceClip);
            clip = referenceClip;
            const State expected = stateOf(reference, referenceChanged, referenceEdited);
            const State got = stateOf(box, boxChanged, boxEdited);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("after %1:\n  box: %2\n  Qt:  %3")
                                                     .arg(step, describe(got), describe(expected))));
        }
    }

    // The program's calls change the box as they change Qt's line edit: setText() starts a
    // new history, clear() and insert() can be undone, and the signals match.
    void callsActAsOnLineEdit()
    {
        QLineEdit reference;
        TextBox box;
        QSignalSpy referenceChanged(&reference, &QLineEdit::textChanged);
        QSignalSpy referenceEdited(&reference, &QLineEdit::textEdited);
        QSignalSpy boxChanged(&box, &QLineEdit::textChanged);
        QSignalSpy boxEdited(&box, &QLineEdit::textEdited);
        const std::pair<const char*, std::function<void(QLineEdit&, TextBox&)>> calls[] = {
            {"setText", [](auto& a, auto& b) { a.setText(QStringLiteral("Tea at four")); b.setText(QStringLiteral("Tea at four")); }},
            {"same text again", [](auto& a, auto& b) { a.setText(QStringLiteral("Tea at four")); b.setText(QStringLiteral("Tea at four")); }},
            {"setCursorPosition", [](auto& a, auto& b) { a.setCursorPosition(4); b.setCursorPosition(4); }},
            {"past the end", [](auto& a, auto& b) { a.setCursorPosition(40); b.setCursorPosition(40); }},
            {"insert", [](auto& a, auto& b) { a.insert(QStringLiteral("hot ")); b.insert(QStringLiteral("hot ")); }},
            {"setSelection backwards", [](auto& a, auto& b) { a.setSelection(8, -4); b.setSelection(8, -4); }},
            {"insert over it", [](auto& a, auto& b) { a.insert(QStringLiteral("cold ")); b.insert(QStringLiteral("cold ")); }},
            {"cursorWordBackward", [](auto& a, auto& b) { a.cursorWordBackward(true); b.cursorWordBackward(true); }},
            {"del", [](auto& a, auto& b) { a.del(); b.del(); }},
            {"backspace", [](auto& a, auto& b) { a.backspace(); b.backspace(); }},
            {"end, selecting", [](auto& a, auto& b) { a.end(true); b.end(true); }},
            {"deselect", [](auto& a, auto& b) { a.deselect(); b.deselect(); }},
            {"clear", [](auto& a, auto& b) { a.clear(); b.clear(); }},
            {"undo", [](auto& a, auto& b) { a.undo(); b.undo(); }},
            {"redo", [](auto& a, auto& b) { a.redo(); b.redo(); }},
            {"undo again", [](auto& a, auto& b) { a.undo(); b.undo(); }},
            {"selectAll", [](auto& a, auto& b) { a.selectAll(); b.selectAll(); }},
            {"setText ends the history", [](auto& a, auto& b) { a.setText(QStringLiteral("Tea")); b.setText(QStringLiteral("Tea")); }},
        };
        for (const auto& [name, call] : calls) {
            call(reference, box);
            const State expected = stateOf(reference, referenceChanged, referenceEdited);
            const State got = stateOf(box, boxChanged, boxEdited);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("after %1:\n  box: %2\n  Qt:  %3")
                                                     .arg(QLatin1String(name), describe(got), describe(expected))));
            QCOMPARE(box.isModified(), reference.isModified());
            // By name too, as a property.
            QCOMPARE(box.property("text").toString(), reference.property("text").toString());
            QCOMPARE(box.property("cursorPosition").toInt(), reference.property("cursorPosition").toInt());
            QCOMPARE(box.property("selectedText").toString(), reference.property("selectedText").toString());
        }
    }

    // A key into a text of a megabyte lays out the stretch in view, a few thousand
    // characters, and no more; Qt's line edit under the box holds none of the text, since
    // it would lay all of it out again on each change. The text stays whole.
    void keysIntoALongTextLayOutOnlyTheView_data()
    {
        QTest::addColumn<int>("cursor"); // -1: at the end
        QTest::newRow("at the end") << -1;
        QTest::newRow("in the middle") << 500001;
        QTest::newRow("at the start") << 0;
    }
    void keysIntoALongTextLayOutOnlyTheView()
    {
        QFETCH(int, cursor);
        const QString text = longText(1000000);
        QWidget window;
        TextBox box(&window);
        box.setGeometry(17, 165, 360, 21);
        box.setMaxLength(std::numeric_limits<int>::max());
        box.setText(text);
        if (cursor >= 0)
            box.setCursorPosition(cursor);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        box.setFocus();
        box.repaint();
        const qsizetype at = box.cursorPosition();

        const qsizetype bound = 3 * box.stretchLength();
        QVERIFY(bound < text.size() / 50);
        QString expected = text;
        const auto key = [&](const QString& step) {
            const qsizetype before = box.charactersLaidOut();
            press(&box, step);
            box.repaint();
            const qsizetype laidOut = box.charactersLaidOut() - before;
            QVERIFY2(laidOut <= bound, qPrintable(QStringLiteral("%1: %2").arg(step).arg(laidOut)));
            QCOMPARE(static_cast<QLineEdit&>(box).text().size(), 0);
            QCOMPARE(static_cast<QLineEdit&>(box).displayText().size(), 0);
        };
        key(QStringLiteral("=tea"));
        expected.insert(at, QStringLiteral("tea"));
        key(QStringLiteral("Backspace"));
        expected.remove(at + 2, 1);
        key(QStringLiteral("Ctrl+Left"));
        QCOMPARE(box.cursorPosition(), at == 0 ? 0 : expected.lastIndexOf(u' ', at - 1) + 1);
        key(QStringLiteral("Ctrl+Shift+Right"));
        const int start = box.selectionStart();
        const qsizetype length = box.selectedText().size();
        QVERIFY2(length > 0 && length < 20, qPrintable(box.selectedText()));
        key(QStringLiteral("=x"));
        expected.replace(start, length, QStringLiteral("x"));
        key(QStringLiteral("Del"));
        expected.remove(start + 1, 1);
        QVERIFY2(box.text() == expected, qPrintable(box.text().mid(start - 10, 20)));
        for (int i = 0; i < 10 && box.isUndoAvailable(); ++i)
            key(QStringLiteral("Undo"));
        QVERIFY2(box.text() == text, "the text as it was before the keys");
        for (int i = 0; i < 10 && box.isRedoAvailable(); ++i)
            key(QStringLiteral("Redo"));
        QVERIFY2(box.text() == expected, "the text after redoing");
    }

    // Clicks, drags and double clicks select in the box what they select in Qt's line
    // edit, which draws the same text at the same places.
    void mouseSelectsAsLineEdit_data()
    {
        QTest::addColumn<QString>("gesture"); // click, shift-click, drag, double
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("x2");
        QTest::newRow("click") << "click" << 40 << 0;
        QTest::newRow("click past the end") << "click" << 300 << 0;
        QTest::newRow("shift-click after a click") << "shift-click" << 30 << 90;
        QTest::newRow("shift-click before a click") << "shift-click" << 90 << 20;
        QTest::newRow("drag to the right") << "drag" << 25 << 110;
        QTest::newRow("drag to the left") << "drag" << 110 << 12;
        QTest::newRow("double click on a word") << "double" << 50 << 0;
        QTest::newRow("double click on a blank") << "double" << 0 << 0; // between words, found below
    }
    void mouseSelectsAsLineEdit()
    {
        QFETCH(QString, gesture);
        QFETCH(int, x1);
        QFETCH(int, x2);
        const QString text = QStringLiteral("Water the plants, then tea");
        QWidget window;
        QLineEdit reference(&window);
        TextBox box(&window);
        reference.setGeometry(17, 30, 360, 21);
        box.setGeometry(17, 60, 360, 21);
        reference.setText(text);
        box.setText(text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto act = [&](QWidget* edit) {
            const int y = edit->height() / 2;
            if (gesture == QLatin1String("click")) {
                QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x1, y));
            } else if (gesture == QLatin1String("shift-click")) {
                QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x1, y));
                QTest::mouseClick(edit, Qt::LeftButton, Qt::ShiftModifier, QPoint(x2, y));
            } else if (gesture == QLatin1String("drag")) {
                QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(x1, y));
                QMouseEvent move(QEvent::MouseMove, QPointF(x2, y), edit->mapToGlobal(QPointF(x2, y)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(edit, &move);
                QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(x2, y));
            } else {
                QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(x1, y));
            }
        };
        if (gesture == QLatin1String("double") && x1 == 0) {
            // The blank after "Water": between the edges of its characters in the box.
            box.setCursorPosition(5);
            box.repaint();
            const int left = box.inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            box.setCursorPosition(6);
            box.repaint();
            x1 = (left + box.inputMethodQuery(Qt::ImCursorRectangle).toRect().x()) / 2;
            box.setCursorPosition(0);
        }
        // Read before the box takes the focus, which deselects the reference.
        act(&reference);
        const auto expected = std::tuple(reference.cursorPosition(), reference.selectionStart(), reference.selectedText());
        act(&box);
        QCOMPARE(std::tuple(box.cursorPosition(), box.selectionStart(), box.selectedText()), expected);
    }

    // Text dropped on the box goes in where it is dropped, as one step to undo.
    void dropsGoInWhereDropped()
    {
        QWidget window;
        QLineEdit reference(&window);
        TextBox box(&window);
        reference.setGeometry(17, 30, 360, 21);
        box.setGeometry(17, 60, 360, 21);
        reference.setText(QStringLiteral("Tea at four"));
        box.setText(QStringLiteral("Tea at four"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMimeData data;
        data.setText(QStringLiteral("hot "));
        for (QWidget* edit : {static_cast<QWidget*>(&reference), static_cast<QWidget*>(&box)}) {
            const QPointF at(30, edit->height() / 2);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(edit, &enter);
            QVERIFY(enter.isAccepted());
            QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(edit, &move);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(edit, &drop);
            QVERIFY(drop.isAccepted());
        }
        QCOMPARE(box.text(), reference.text());
        box.undo();
        QCOMPARE(box.text(), QStringLiteral("Tea at four"));
    }

    // The stretch laid out reaches past the view's right edge also where glyphs are at
    // their narrowest, wherever the cursor has brought the view: text is drawn up to the
    // right edge of the box.
    void narrowGlyphsFillTheView_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("at the start") << QStringList{"Home"};
        QTest::newRow("in the middle") << QStringList{"Home", "Ctrl+Right"};
        QTest::newRow("typed into the middle") << QStringList{"Home", "Ctrl+Right", "=x", "Backspace"};
        // The cursor at the view's left edge, far into the text.
        QTest::newRow("moved back from the middle") << QStringList{"Home", "Ctrl+Right", "Left*300"};
        QTest::newRow("moved back, then on") << QStringList{"Home", "Ctrl+Right", "Left*300", "Right*100"};
    }
    void narrowGlyphsFillTheView()
    {
        QFETCH(QStringList, steps);
        QWidget window;
        TextBox box(&window);
        box.setGeometry(17, 165, 360, 21);
        box.setMaxLength(std::numeric_limits<int>::max());
        // The narrowest of a few narrow glyphs in the box's font.
        const QFontMetricsF metrics(box.font());
        QChar narrow = u'i';
        for (const QChar c : QStringLiteral("il.,:;|'!"))
            if (metrics.horizontalAdvance(c) < metrics.horizontalAdvance(narrow))
                narrow = c;
        const QString half(300000, narrow);
        box.setText(half + u' ' + half);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QString& step : steps) {
            const qsizetype times = step.contains(u'*') ? step.section(u'*', 1).toInt() : 1;
            for (qsizetype i = 0; i < times; ++i)
                press(&box, step.section(u'*', 0, 0));
        }
        box.setFocusPolicy(Qt::NoFocus); // no blinking cursor in the picture
        box.clearFocus();
        const QImage image = box.grab().toImage();
        // Ink in the last few pixels before the text area's right edge.
        const int right = box.width() - 5;
        int ink = 0;
        for (int x = right - 6; x < right; ++x)
            for (int y = 3; y < box.height() - 3; ++y)
                ink += qGray(image.pixel(x, y)) < 160;
        QVERIFY2(ink > 0, qPrintable(QStringLiteral("cursor %1, glyph '%2' %3 px wide")
                                         .arg(box.cursorPosition()).arg(narrow)
                                         .arg(metrics.horizontalAdvance(narrow))));
    }

    // The text box's text is whole: setText() with a megabyte keeps every character, and
    // Tab into the box selects it all, as a line edit does.
    void tabSelectsTheWholeText()
    {
        QWidget window;
        QLineEdit before(&window);
        TextBox box(&window);
        box.setMaxLength(std::numeric_limits<int>::max());
        const QString text = longText(1000000);
        box.setText(text);
        QCOMPARE(box.text().size(), text.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        before.setFocus();
        QTest::keyClick(&before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &box);
        QCOMPARE(box.selectionStart(), 0);
        QCOMPARE(box.selectedText().size(), text.size());
        QTest::keyClick(&box, Qt::Key_Tab);
        QVERIFY(!box.hasSelectedText()); // focus gone: the selection goes with it
    }

    // The length limit holds for typing, pasting and setText(), as in a line edit.
    void maxLengthCutsWhatGoesIn()
    {
        TextBox box;
        QCOMPARE(box.maxLength(), QLineEdit().maxLength());
        box.setMaxLength(6);
        box.setText(QStringLiteral("Tea at four"));
        QCOMPARE(box.text(), QStringLiteral("Tea at"));
        box.setCursorPosition(3);
        QTest::keyClicks(&box, QStringLiteral("xy"));
        QCOMPARE(box.text(), QStringLiteral("Tea at"));
        box.setMaxLength(8);
        QGuiApplication::clipboard()->setText(QStringLiteral("123"));
        box.paste();
        QCOMPARE(box.text(), QStringLiteral("Tea12 at"));
        box.setMaxLength(4);
        QCOMPARE(box.text(), QStringLiteral("Tea1"));
    }

    // An input method's text: composed text shows without entering the text, committed
    // text replaces the selection or what the method names around the cursor, and what the
    // method is told of the text around the cursor is a window of it, consistent with the
    // cursor, not the whole megabyte.
    void takesInputMethodText()
    {
        const QString text = longText(1000000);
        QWidget window;
        TextBox box(&window);
        box.setGeometry(17, 165, 360, 21);
        box.setMaxLength(std::numeric_limits<int>::max());
        box.setText(text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int at = 500001;
        box.setCursorPosition(at);

        QInputMethodEvent compose(QStringLiteral("cha"), {});
        QApplication::sendEvent(&box, &compose);
        QVERIFY(box.text() == text);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u8336"));
        QApplication::sendEvent(&box, &commit);
        QCOMPARE(box.cursorPosition(), at + 1);
        QCOMPARE(box.text().mid(at - 2, 4), text.mid(at - 2, 2) + QStringLiteral("\u8336") + text.mid(at, 1));

        // Replaces the two characters before the cursor.
        QInputMethodEvent replace;
        replace.setCommitString(QStringLiteral("ab"), -2, 2);
        QApplication::sendEvent(&box, &replace);
        QCOMPARE(box.text().mid(at - 2, 4), text.mid(at - 2, 1) + QStringLiteral("ab") + text.mid(at, 1));
        QCOMPARE(box.text().size(), text.size() + 1);

        const QString around = box.inputMethodQuery(Qt::ImSurroundingText).toString();
        const int cursor = box.inputMethodQuery(Qt::ImCursorPosition).toInt();
        QVERIFY2(around.size() < 4096, qPrintable(QString::number(around.size())));
        QVERIFY(around.left(cursor).endsWith(box.text().mid(box.cursorPosition() - 10, 10)));
        QVERIFY(around.mid(cursor).startsWith(box.text().mid(box.cursorPosition(), 10)));
        QCOMPARE(box.inputMethodQuery(Qt::ImAbsolutePosition).toInt(), box.cursorPosition());
        QCOMPARE(box.inputMethodQuery(Qt::ImTextBeforeCursor).toString(), around.left(cursor));

        // A selection set by the method.
        QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, 10, 5, {}}});
        QApplication::sendEvent(&box, &select);
        QCOMPARE(box.selectionStart(), 10);
        QCOMPARE(box.selectedText(), text.mid(10, 5));
    }

    // The context menu offers the edits of a line edit, done on the box's text.
    void contextMenuEdits()
    {
        QWidget window;
        TextBox box(&window);
        box.setGeometry(17, 165, 360, 21);
        box.setText(QStringLiteral("Tea at four"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Opens the menu, as a right click does, and finds an action of it.
        QMenu* menu = nullptr;
        const auto menuAction = [&](const char* name) -> QAction* {
            QContextMenuEvent event(QContextMenuEvent::Mouse, box.rect().center(), box.mapToGlobal(box.rect().center()));
            QApplication::sendEvent(&box, &event);
            menu = box.findChild<QMenu*>();
            return menu ? menu->findChild<QAction*>(QLatin1String(name)) : nullptr;
        };
        const auto trigger = [&](const char* name) {
            QAction* action = menuAction(name);
            QVERIFY2(action && action->isEnabled(), name);
            action->trigger();
            delete menu;
        };
        QAction* cut = menuAction("edit-cut");
        QVERIFY(cut && !cut->isEnabled()); // nothing selected
        delete menu;

        trigger("select-all");
        QCOMPARE(box.selectedText(), QStringLiteral("Tea at four"));
        trigger("edit-cut");
        QCOMPARE(box.text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tea at four"));
        trigger("edit-paste");
        trigger("edit-paste");
        QCOMPARE(box.text(), QStringLiteral("Tea at fourTea at four"));
        trigger("edit-undo");
        QCOMPARE(box.text(), QStringLiteral("Tea at four"));
        box.setSelection(0, 4);
        trigger("edit-delete");
        QCOMPARE(box.text(), QStringLiteral("at four"));
    }

    // A screen reader's edits are the user's: they can be undone, and cost no new text.
    void accessibleEditsAreUndoable()
    {
        TextBox box;
        box.setText(QStringLiteral("Tea at four"));
        QAccessibleEditableTextInterface* edit = QAccessible::queryAccessibleInterface(&box)->editableTextInterface();
        QVERIFY(edit);
        edit->replaceText(4, 6, QStringLiteral("by"));
        QCOMPARE(box.text(), QStringLiteral("Tea by four"));
        edit->insertText(0, QStringLiteral("Hot "));
        edit->deleteText(14, 15);
        QCOMPARE(box.text(), QStringLiteral("Hot Tea by fou"));
        edit->deleteText(3, 99); // past the end: nothing
        QCOMPARE(box.text(), QStringLiteral("Hot Tea by fou"));
        box.undo();
        box.undo();
        box.undo();
        QCOMPARE(box.text(), QStringLiteral("Tea at four"));
    }
};

TOCKLY_TEST_MAIN(TestTextBox)
#include "tst_textbox.moc"
