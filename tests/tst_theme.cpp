// The built-in theme: its tables as carried by the program, how it is found, what a
// missing theme does, and what the themed windows and controls look like.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "about/Unit2.h"
#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/clock/Clock.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/windowing/Modality.h"
#include "platform/resources/Resources.h"
#include "platform/timeformat/TimeFormat.h"
#include "theme/StyleData.h"
#include "theme/Theme.h"
#include "theme/ThemedFrame.h"
#include "theme/ThemedStyle.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResource>
#include <QStyleOption>
#include <QToolTip>
#include <QtTest>
#include <optional>

using theme::StyleData;

namespace {

// The name the theme declares for itself, used for lookups and in the message about a missing
// theme. The resource is called BRISKO instead, and foundByDeclaredNameOnly checks that BRISKO
// does not work as a theme name.
const QString kName = QStringLiteral("Brisko_3_2");

// The colour tables: name, stored value, the colour it stands for ("" for none).
struct ColorRow {
    const char* name;
    // A value in the $00BBGGRR notation has blue first and red last: "$00B0B4B8" is blue B0, green
    // B4, red B8, so rgb holds "#B8B4B0".
    const char* stored;
    const char* rgb;
};

// The order matters: tablesAsCarried compares row i here with entry i of the theme, so a new row
// belongs at the position the theme has it. There are 30 rows, the number
// carriedCompressedWithDeclaredFields expects.
const ColorRow kStyleColors[] = {
    {"Border", "$00B0B4B8", "#B8B4B0"},
    {"CategoryButtons", "$00E7EBEF", "#EFEBE7"},
    {"CategoryPanelGroup", "$00E7EBEF", "#EFEBE7"},
    {"ComboBox", "clWhite", "#FFFFFF"},
    {"ComboBoxDisabled", "clWhite", "#FFFFFF"},
    {"ButtonNormal", "$00D8D8D8", "#D8D8D8"},
    {"ButtonHot", "$007C9FF7", "#F79F7C"},
    {"ButtonPressed", "$007F9FEF", "#EF9F7F"},
    {"ButtonFocused", "$007096F2", "#F29670"},
    {"ButtonDisabled", "$00E5E5E5", "#E5E5E5"},
    {"Edit", "clWhite", "#FFFFFF"},
    {"EditDisabled", "clWhite", "#FFFFFF"},
    {"Grid", "clWhite", "#FFFFFF"},
    {"GenericGradientBase", "$00EAEFF3", "#F3EFEA"},
    {"GenericGradientEnd", "$00DADEE1", "#E1DEDA"},
    {"HintGradientBase", "clWhite", "#FFFFFF"},
    {"ListBox", "clWhite", "#FFFFFF"},
    {"ListBoxDisabled", "clWhite", "#FFFFFF"},
    {"ListView", "clWhite", "#FFFFFF"},
    {"Panel", "$00E7EBEF", "#EFEBE7"},
    {"PanelDisabled", "$00E7EBEF", "#EFEBE7"},
    {"TreeView", "clWhite", "#FFFFFF"},
    {"Window", "$00E7EBEF", "#EFEBE7"},
    {"Splitter", "$00E7EBEF", "#EFEBE7"},
    {"CategoryButtonsGradientBase", "$00EAEFF3", "#F3EFEA"},
    {"CategoryButtonsGradientEnd", "$00DADEE1", "#E1DEDA"},
    {"ToolBarGradientBase", "$00EAEFF3", "#F3EFEA"},
    {"ToolBarGradientEnd", "$00DADEE1", "#E1DEDA"},
    {"GenericBackground", "$00E7EBEF", "#EFEBE7"},
    {"HintGradientEnd", "$00E5E5E5", "#E5E5E5"},
};

// In the theme's order as well, with 23 rows. clHighlightText is stored as clDefault and stands
// for no colour of its own, which is why its last column is empty.
const ColorRow kSystemColors[] = {
    {"clActiveBorder", "$00BFBFBF", "#BFBFBF"},
    {"clActiveCaption", "$008B8B8B", "#8B8B8B"},
    {"clBtnFace", "$00E7EBEF", "#EFEBE7"},
    {"clBtnHighlight", "clWhite", "#FFFFFF"},
    {"clBtnShadow", "$00B0B4B8", "#B8B4B0"},
    {"clBtnText", "clBlack", "#000000"},
    {"clCaptionText", "clWhite", "#FFFFFF"},
    {"clGrayText", "clGray", "#808080"},
    {"clHighlight", "$004375EE", "#EE7543"},
    {"clHighlightText", "clDefault", ""},
    {"clInactiveBorder", "$00D8D8D8", "#D8D8D8"},
    {"clInactiveCaption", "$009E9E9E", "#9E9E9E"},
    {"clInactiveCaptionText", "$00EAEAEA", "#EAEAEA"},
    {"clInfoBk", "clWhite", "#FFFFFF"},
    {"clInfoText", "clBlack", "#000000"},
    {"clMenu", "clWhite", "#FFFFFF"},
    {"clMenuText", "clBlack", "#000000"},
    {"clScrollBar", "$00DCDCE0", "#E0DCDC"},
    {"cl3DDkShadow", "$00BBBEC1", "#C1BEBB"},
    {"cl3DLight", "clWhite", "#FFFFFF"},
    {"clWindow", "clWhite", "#FFFFFF"},
    {"clWindowFrame", "$00B0B4B8", "#B8B4B0"},
    {"clWindowText", "clBlack", "#000000"},
};

// The 88 font names in stored order, compared letter by letter with the theme's entries. That
// includes the spelling "Catgeory", which has to stay as it is here for those rows to match.
const char* const kFontNames[] = {
    "CaptionTextNormal",
    "CaptionTextInactive",
    "SmCaptionTextNormal",
    "SmCaptionTextInactive",
    "StaticTextNormal",
    "StaticTextHot",
    "StaticTextFocused",
    "StaticTextDisabled",
    "PanelTextNormal",
    "PanelTextDisabled",
    "ButtonTextNormal",
    "ButtonTextPressed",
    "ButtonTextHot",
    "ButtonTextFocused",
    "ButtonTextDisabled",
    "CheckBoxTextNormal",
    "CheckBoxTextPressed",
    "CheckBoxTextHot",
    "CheckBoxTextFocused",
    "CheckBoxTextDisabled",
    "RadioButtonTextNormal",
    "RadioButtonTextPressed",
    "RadioButtonTextHot",
    "RadioButtonTextFocused",
    "RadioButtonTextDisabled",
    "GroupBoxTextNormal",
    "GroupBoxTextDisabled",
    "WindowTextNormal",
    "WindowTextDisabled",
    "EditBoxTextNormal",
    "EditBoxTextFocused",
    "EditBoxTextHot",
    "EditBoxTextDisabled",
    "EditBoxTextSelected",
    "MenuItemTextNormal",
    "MenuItemTextSelected",
    "MenuItemTextHot",
    "MenuItemTextDisabled",
    "ToolItemTextNormal",
    "ToolItemTextSelected",
    "ToolItemTextHot",
    "ToolItemTextDisabled",
    "HeaderSectionTextNormal",
    "HeaderSectionTextPressed",
    "HeaderSectionTextDraggedOut",
    "HeaderSectionTextDragging",
    "HeaderSectionTextHot",
    "HeaderSectionTextUnderDrag",
    "HeaderSectionTextDisabled",
    "StatusPanelTextNormal",
    "StatusPanelTextDisabled",
    "TabTextInactiveNormal",
    "TabTextInactiveHot",
    "TabTextInactiveDisabled",
    "TabTextActiveNormal",
    "TabTextActiveHot",
    "TabTextActiveDisabled",
    "ListItemTextNormal",
    "ListItemTextHot",
    "ListItemTextSelected",
    "ListItemTextFocused",
    "ListItemTextDisabled",
    "PopupMenuItemTextNormal",
    "PopupMenuItemTextSelected",
    "PopupMenuItemTextHot",
    "PopupMenuItemTextDisabled",
    "CatgeoryButtonsNormal",
    "CatgeoryButtonsHot",
    "CatgeoryButtonsSelected",
    "CatgeoryButtonsCategoryNormal",
    "CatgeoryButtonsCategorySelected",
    "CategoryPanelGroupHeaderNormal",
    "CategoryPanelGroupHeaderHot",
    "ComboBoxItemNormal",
    "ComboBoxItemFocused",
    "ComboBoxItemHot",
    "ComboBoxItemDisabled",
    "ComboBoxItemSelected",
    "GridItemNormal",
    "GridItemSelected",
    "GridItemFixedNormal",
    "GridItemFixedHot",
    "GridItemFixedPressed",
    "TreeItemTextNormal",
    "TreeItemTextHot",
    "TreeItemTextSelected",
    "TreeItemTextFocused",
    "TreeItemTextDisabled",
};

// Every entry is Tahoma 8 pt, character set 1; the entries not named here are black.
QString fontEntry(const QString& name) {
    // Built on the first call and kept, since the function runs once for each of the 88 font rows.
    // It holds just the exceptions to black.
    static const QHash<QString, QString> colors = [] {
        QHash<QString, QString> map;
        // Gives one colour to several names. The map is captured by reference, so the lambda may
        // be used only while the map is being built.
        const auto group = [&map](const char* color, std::initializer_list<const char*> names) {
            for (const char* n : names)
                map.insert(QLatin1String(n), QLatin1String(color));
        };
        // The bold suffix travels with the colour, because both end up at the tail of the entry:
        // CaptionTextNormal becomes "Tahoma,8,1,255,255,255,bold".
        group("255,255,255,bold", {"CaptionTextNormal", "SmCaptionTextNormal"});
        group("128,128,128,bold", {"CaptionTextInactive", "SmCaptionTextInactive"});
        group("255,255,255",
              {"MenuItemTextSelected", "MenuItemTextHot", "HeaderSectionTextDraggedOut",
               "HeaderSectionTextDragging", "HeaderSectionTextUnderDrag",
               "PopupMenuItemTextSelected", "PopupMenuItemTextHot", "GridItemSelected"});
        group("147,147,147",
              {"StaticTextDisabled", "PanelTextDisabled", "ButtonTextDisabled",
               "CheckBoxTextDisabled", "RadioButtonTextDisabled", "WindowTextDisabled",
               "EditBoxTextDisabled", "MenuItemTextDisabled", "ToolItemTextDisabled",
               "HeaderSectionTextDisabled", "TabTextInactiveDisabled", "TabTextActiveDisabled",
               "ListItemTextDisabled", "PopupMenuItemTextDisabled", "ComboBoxItemDisabled",
               "TreeItemTextDisabled"});
        group("128,128,128", {"GroupBoxTextDisabled"});
        group("130,130,130", {"StatusPanelTextDisabled"});
        group("65,65,65", {"TabTextInactiveNormal"});
        return map;
    }();
    // A name missing from the map gets black, so "ButtonTextHot" gives "Tahoma,8,1,0,0,0". A name
    // misspelt in a group above therefore shows up as a failed comparison for the right name, not
    // as an error here.
    return QStringLiteral("Tahoma,8,1,") + colors.value(name, QStringLiteral("0,0,0"));
}

// Compares channel by channel and ignores alpha. With the default tolerance, #EFEBE7 matches
// #EDEBE7, which is 2 off in red, but not #ECEBE7, which is 3 off. An invalid colour has zero
// channels and so counts as black.
bool near(QColor actual, QColor expected, int tolerance = 2) {
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// A macro and not a function, so that a failure is reported at the place of use and returns from
// the test itself. The first argument appears twice in the expansion, so it must be an expression
// without side effects.
#define COMPARE_COLOR(actual, expected)                                                            \
    QVERIFY2(near((actual), (expected)),                                                           \
             qPrintable(QStringLiteral("%1, expected %2")                                          \
                            .arg(QColor(actual).name(), QColor(expected).name())))

// Renders the widget and its children without reading the screen, so other windows can't cover it.
// The tests index the image with widget coordinates, which holds for a device pixel ratio of 1.
QImage grabOf(QWidget* widget) {
    return widget->grab().toImage();
}

} // namespace

// The slots run in the order they are declared, and that order matters: the first test needs an
// application without a theme, while the later ones switch the theme on through themed() and
// nothing here switches it off again. The forms, by contrast, are made anew by the tests that need
// them and destroyed in cleanup(), so state set on a control does not reach the next data row.
class TestTheme : public QObject {
    Q_OBJECT
private:
    // Registered by address in initTestCase, so it is a member and lives as long as the test
    // object.
    platform::TestClock m_clock;

    // Can be called repeatedly: with a theme already on it does nothing. A failing QVERIFY returns
    // from this helper alone, so the calling test goes on, although it is already marked as
    // failed.
    static void themed() {
        if (!theme::currentStyle())
            QVERIFY(theme::trySetStyle(kName));
    }
    // The program's windows, created under the theme.
    void createThemedForms() {
        // The theme has to come before the forms. The first test shows that forms created without
        // one have no frame, and the pixel positions used below count on the frame being there.
        themed();
        app::createForms();
    }
    // Brings a window to the active state that the caption colours depend on. Activation may
    // arrive later through the event loop, hence the waiting check at the end. If that check
    // fails, only this helper returns.
    static void setActive(QWidget* window) {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(window->isActiveWindow());
    }

private slots:
    void initTestCase() {
        // captionShowsClockWhileWindowTitleStays expects this text as the window title of Form1.
        platform::Application::setTitle(QStringLiteral("Tockly"));
        platform::Clock::setInstance(&m_clock);
        // A fixed time makes the clock caption predictable: one tick of Timer2 shows 09:00:00.
        m_clock.set(QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0)));
        // Fixes the time format too, so the expected caption does not depend on the regional
        // settings of the machine.
        platform::TimeFormatter::setPatternForTest("%H:%M:%S");
    }
    // Runs after each data row as well as after each plain test, also when the test failed and
    // returned early.
    void cleanup() {
        app::destroyForms();
        // A message box left open counts as a failure of the test that opened it, instead of
        // disturbing a later one.
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    // Runs first, before any test switched the theme on.
    void missingThemeIsReportedAndLeavesPlatformLook() {
        // The precondition of this test. It would fail here if a test that calls themed() were
        // declared above.
        QVERIFY(!theme::currentStyle());
        // Kept to show by pointer comparison that the failed attempt leaves the very same style
        // object in place.
        QStyle* before = QApplication::style();
        // Makes the lookup fail by marking the carried resource as missing. The mark outlasts the
        // call, so it is taken back below before the first check on the result: a failing check
        // returns at once and would leave the theme missing for all later tests.
        platform::setResourceMissingForTest(QStringLiteral("VCLSTYLE"), QStringLiteral("BRISKO"),
                                            true);
        // Has to exist before the call, because the message box opens and closes while trySetStyle
        // is running. Afterwards only the watcher's record of it is left to check.
        BoxWatcher watcher;
        const bool applied = theme::trySetStyle(kName);
        platform::setResourceMissingForTest(QStringLiteral("VCLSTYLE"), QStringLiteral("BRISKO"),
                                            false);
        QVERIFY(!applied);
        // Exactly one box: a second report of the same failure would be an error too. The check
        // also guards the seen[0] accesses that follow.
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, QStringLiteral("Style 'Brisko_3_2' not found"));
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].buttons, QList<QMessageBox::StandardButton>{QMessageBox::Close});
        QCOMPARE(QApplication::style(), before);
        QVERIFY(!theme::currentStyle());
        // Windows then have the window system's frame.
        app::createForms();
        // No frame of the program's own, and in the next line no frameless flag either. With the
        // flag set and no frame, the window would have no border at all.
        QVERIFY(!Form1->frame());
        QVERIFY(!Form1->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void carriedCompressedWithDeclaredFields() {
        // The path is made of the same type and name that the previous test marks as missing,
        // VCLSTYLE and BRISKO.
        const QResource resource(QStringLiteral(":/VCLSTYLE/BRISKO"));
        QVERIFY(resource.isValid());
        QCOMPARE(resource.compressionAlgorithm(), QResource::ZlibCompression);
        const auto style = theme::findStyle(kName);
        QVERIFY(style);
        QCOMPARE(style->name, kName);
        QCOMPARE(style->version, QStringLiteral("1.0"));
        // The three counts complete tablesAsCarried, which looks up just the rows listed in this
        // file and would not notice an extra entry at the end of a table.
        QCOMPARE(style->styleColors.size(), 30);
        QCOMPARE(style->systemColors.size(), 23);
        QCOMPARE(style->styleFonts.size(), 88);
    }

    void tablesAsCarried_data() {
        // Selects the list to look in: 0 for style colours, 1 for system colours, 2 for fonts.
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("rgb");
        int i = 0;
        for (const ColorRow& row : kStyleColors)
            QTest::addRow("style colour %s", row.name)
                << 0 << i++ << row.name << row.stored << row.rgb;
        // The index is a position within one table, so it starts again at 0 for each of them.
        i = 0;
        for (const ColorRow& row : kSystemColors)
            QTest::addRow("system colour %s", row.name)
                << 1 << i++ << row.name << row.stored << row.rgb;
        i = 0;
        // Fonts leave the colour column empty. The test looks at the table number before that
        // column, so a font row is not mistaken for a colour without a value.
        for (const char* name : kFontNames)
            QTest::addRow("font %s", name)
                << 2 << i++ << name << fontEntry(QLatin1String(name)) << "";
    }
    void tablesAsCarried() {
        QFETCH(int, table);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, rgb);
        // Looked up on the first row and kept for all 141 rows (30, 23 and 88). It also keeps the
        // lists alive that the reference below points into.
        static const auto style = theme::findStyle(kName);
        QVERIFY(style);
        const QList<theme::StyleEntry>& entries = table == 0   ? style->styleColors
                                                  : table == 1 ? style->systemColors
                                                               : style->styleFonts;
        // Indexing past the end of a QList is not allowed, so a theme with too few entries has to
        // fail here first.
        QVERIFY(index < entries.size());
        QCOMPARE(entries[index].name, name);
        QCOMPARE(entries[index].value, stored);
        // The colour and the suffix are already covered by comparing the stored text. What remains
        // is that the entry can be parsed and gives the family and size shared by all fonts.
        if (table == 2) {
            const auto font = theme::fontFromText(stored);
            QVERIFY(font);
            QCOMPARE(font->family, QStringLiteral("Tahoma"));
            QCOMPARE(font->points, 8);
        } else if (rgb.isEmpty()) {
            // An invalid colour is how the parser says "no colour given".
            QVERIFY(!theme::colorFromText(stored).isValid()); // the platform's colour stays
        } else {
            // QColor::name() writes lower case and the tables use upper case, hence the
            // conversion.
            QCOMPARE(theme::colorFromText(stored).name().toUpper(), rgb);
        }
    }

    void notations_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("colour bytes reversed") << "$00E7EBEF" << true << "#efebe7";
        QTest::newRow("named colour") << "clGray" << true << "#808080";
        QTest::newRow("system default") << "clDefault" << false << "";
        // The same digits as the valid row above except for the first byte, which has to be 00.
        QTest::newRow("not a colour byte") << "$01E7EBEF" << false << "";
        // Six digits are not enough: the leading 00 may not be left out.
        QTest::newRow("short") << "$E7EBEF" << false << "";
        QTest::newRow("font bold") << "Tahoma,8,1,255,255,255,bold" << true << "255,255,255 b";
        QTest::newRow("font all suffixes")
            << "Arial,10,204,1,2,3,bold,italic,underline,strikeout" << true << "1,2,3 bius";
        // The suffixes are accepted in the order bold, italic, underline, strikeout. Here italic
        // comes before bold, so the whole entry is refused and not just the misplaced suffix.
        QTest::newRow("font suffixes out of order")
            << "Tahoma,8,1,0,0,0,italic,bold" << false << "";
        // One above the largest channel value, 255. The entry is refused, not clamped.
        QTest::newRow("font colour out of range") << "Tahoma,8,1,256,0,0" << false << "";
        QTest::newRow("font fields missing") << "Tahoma,8,1,0,0" << false << "";
    }
    void notations() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, meaning);
        // A comma tells the two notations apart: font entries have several fields, colours have
        // none. A new row needs no extra column for this, but a colour text must stay free of
        // commas.
        if (!text.contains(u',')) {
            const QColor color = theme::colorFromText(text);
            QCOMPARE(color.isValid(), valid);
            if (valid)
                QCOMPARE(color.name(), meaning);
            return;
        }
        const auto font = theme::fontFromText(text);
        QCOMPARE(bool(font), valid);
        if (!valid)
            return;
        // Collects the suffixes as letters in a fixed order, so that one text comparison covers
        // colour and flags. The row with all suffixes gives "1,2,3 bius". Family and size are not
        // part of it.
        QString flags;
        flags += font->bold ? "b" : "";
        flags += font->italic ? "i" : "";
        flags += font->underline ? "u" : "";
        flags += font->strikeout ? "s" : "";
        QCOMPARE(QStringLiteral("%1,%2,%3 %4")
                     .arg(font->color.red())
                     .arg(font->color.green())
                     .arg(font->color.blue())
                     .arg(flags),
                 meaning);
    }

    void foundByDeclaredNameOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("as declared") << "Brisko_3_2" << true;
        // Letter case does not matter in a lookup, while the name itself must match in full, as
        // the "Brisko_3_1" row shows.
        QTest::newRow("upper case") << "BRISKO_3_2" << true;
        QTest::newRow("lower case") << "brisko_3_2" << true;
        QTest::newRow("resource name") << "BRISKO" << false;
        QTest::newRow("other") << "Brisko_3_1" << false;
    }
    void foundByDeclaredNameOnly() {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QCOMPARE(bool(theme::findStyle(name)), found);
    }

    // The theme text: what is read from it, and what makes it no theme at all. The
    // summary is the name, the author, the first font entry and one element look.
    void readsTheStyleText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("summary");
        // The smallest text that still is a theme: the magic line, the section and a name. Rows
        // that add to it are thus refused for what they add and not for a missing beginning.
        const QByteArray head = "TOCKLY_STYLE 1.0\n[Style]\nName=X\n";
        // The bars separate the four parts. Author and look are empty, and the font part keeps its
        // slash even without an entry, which leaves "X||/|".
        QTest::newRow("smallest") << head << "X||/|";
        // The commented line would turn the name into Y if it were read. Spaces around keys and
        // values are dropped, while the one inside the author's name stays.
        QTest::newRow("fields trimmed, comments skipped")
            << head + "Author =  Zoë Ünal \n# Name=Y\n[StyleFonts]\n CaptionTextNormal = Tahoma,8,1,0,0,0 \n"
            << "X|Zoë Ünal|CaptionTextNormal/Tahoma,8,1,0,0,0|";
        QTest::newRow("CR LF, last line unended")
            << QByteArray("TOCKLY_STYLE 1.0\r\n[Style]\r\nName=X\r\n[Form]\r\nBorder=#373633") << "X||/|#373633";
        QTest::newRow("other magic") << QByteArray("TOCKLY_STYLE 2.0\n[Style]\nName=X\n") << "none";
        // One bad line makes the whole text no theme. The line is not skipped, even though
        // everything before it is valid.
        QTest::newRow("a line without a key") << head + "[Form]\n=#373633\n" << "none";
        QTest::newRow("a line without =") << head + "[Form]\nBorder\n" << "none";
        // The key is there but its value is empty, which counts as having no name.
        QTest::newRow("no name") << QByteArray("TOCKLY_STYLE 1.0\n[Style]\nName=\n") << "none";
        QTest::newRow("empty") << QByteArray() << "none";
    }
    void readsTheStyleText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, summary);
        const std::optional<theme::StyleData> style = theme::parseStyle(text);
        if (!style) {
            // Compared with the expected summary instead of simply failing, so a text refused by
            // mistake shows what should have been read from it.
            QCOMPARE(QStringLiteral("none"), summary);
            return;
        }
        // value(0) gives an empty entry when the text has no fonts, where an index of 0 would be
        // out of range.
        const theme::StyleEntry font = style->styleFonts.value(0);
        QCOMPARE(QStringList({style->name, style->author, font.name + u'/' + font.value,
                              style->look(QStringLiteral("Form/Border"))})
                     .join(u'|'),
                 summary);
    }

    void framesAroundDialogFormsOnly() {
        createThemedForms();
        struct Case {
            platform::Form* form;
            QSize client;
        };
        // The sizes are those of the client area. The frame is added around it, so the layout
        // inside does not shrink.
        for (const Case& c : {Case{Form1, {401, 313}}, Case{Form2, {310, 231}}}) {
            c.form->show();
            QVERIFY(c.form->frame());
            QVERIFY(c.form->windowFlags().testFlag(Qt::FramelessWindowHint));
            QCOMPARE(c.form->clientArea()->size(), c.client);
            // The frame takes 7 pixels on the left and 28 at the top. Other tests add the same
            // offset to get from client to window coordinates.
            QCOMPARE(c.form->clientArea()->mapTo(c.form, QPoint(0, 0)), QPoint(7, 28));
            // 14 is 7 on either side, and 35 is the 28 of the caption plus 7 at the bottom. Form1
            // with its 401 x 313 client area is therefore 415 x 348 in all.
            QCOMPARE(c.form->size(), c.client + QSize(14, 35));
            const QImage image = grabOf(c.form);
            const int w = image.width();
            const int h = image.height();
            // Row 100 lies below the caption, so these samples meet the side border: its outer
            // line at column 0, the next line at 1 and the plain filling at 4.
            COMPARE_COLOR(image.pixelColor(0, 100), QColor(0x45, 0x44, 0x3E));
            COMPARE_COLOR(image.pixelColor(1, 100), QColor(0x5A, 0x5A, 0x58));
            COMPARE_COLOR(image.pixelColor(4, 100), QColor(0x37, 0x36, 0x33));
            COMPARE_COLOR(image.pixelColor(w - 4, 100), QColor(0x37, 0x36, 0x33));
            COMPARE_COLOR(image.pixelColor(w / 2, h - 1), QColor(0x45, 0x44, 0x3E));
            COMPARE_COLOR(image.pixelColor(w / 2, h - 4), QColor(0x37, 0x36, 0x33));
        }
        // Controls keep their client positions.
        QCOMPARE(Form1->Button3->geometry(), QRect(265, 258, 112, 38));
        // Positions are relative to the client area, so they do not include the offset of 7 and
        // 28.
        QCOMPARE(Form2->findChild<QPushButton*>(QStringLiteral("Button1"))->geometry(),
                 QRect(80, 182, 145, 31));
        // The overlay stays borderless.
        QVERIFY(!Form3->frame());
        // Without a frame the client area begins at the window's own corner.
        QCOMPARE(Form3->clientArea()->mapTo(Form3, QPoint(0, 0)), QPoint(0, 0));
    }

    void clientBackgroundWhateverTheWindowDeclares() {
        themed();
        platform::Form form;
        form.setClientSize(60, 40);
        QPalette white = form.palette();
        // White differs clearly from the theme's background, so the check below fails if the form
        // paints with its own palette.
        white.setColor(QPalette::Window, Qt::white);
        form.setPalette(white);
        form.show();
        // The middle of the 60 x 40 client area, moved by the frame's 7 and 28.
        COMPARE_COLOR(grabOf(&form).pixelColor(7 + 30, 28 + 20), QColor(0xEF, 0xEB, 0xE7));

        createThemedForms();
        Form1->show();
        // Right of the status line, where no control lies.
        COMPARE_COLOR(grabOf(Form1).pixelColor(7 + 300, 28 + 80), QColor(0xEF, 0xEB, 0xE7));
    }

    void captionBar_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("color");
        QTest::newRow("active top") << true << 0 << QColor(0x6F, 0x6E, 0x6A);
        // The caption is 28 rows high, so row 27 is its last. Checking both ends covers the
        // shading between two colours.
        QTest::newRow("active bottom") << true << 27 << QColor(0x46, 0x45, 0x42);
        QTest::newRow("inactive top") << false << 0 << QColor(0x58, 0x58, 0x55);
        QTest::newRow("inactive bottom") << false << 27 << QColor(0x3E, 0x3C, 0x39);
    }
    void captionBar() {
        QFETCH(bool, active);
        QFETCH(int, row);
        QFETCH(QColor, color);
        createThemedForms();
        setActive(Form1);
        // Declared outside the condition so that it still exists, and stays active, when the image
        // is taken. Leaving the block would destroy it and could hand the activation back to
        // Form1.
        QWidget other;
        if (!active) {
            setActive(&other);
            QTRY_VERIFY(!Form1->isActiveWindow());
        }
        const QImage image = grabOf(Form1);
        // Half of the width is far to the right of columns 8 to 79, which are searched for the
        // caption text below.
        COMPARE_COLOR(image.pixelColor(image.width() / 2, row), color);
        // The caption text: white bold when active, grey when not.
        const QColor text = active ? QColor(Qt::white) : QColor(128, 128, 128);
        // Searches an area instead of testing one point, since the exact place of the letters
        // depends on the font. One pixel is enough. The wide tolerance of 24 allows for smoothed
        // edges: white accepts channels from 231 up, grey those from 104 to 152, and the bar
        // colours tested above lie outside these ranges.
        bool textSeen = false;
        for (int y = 4; y < 24 && !textSeen; ++y)
            for (int x = 8; x < 80 && !textSeen; ++x)
                textSeen = near(image.pixelColor(x, y), text, 24);
        QVERIFY(textSeen);
    }

    void captionShowsClockWhileWindowTitleStays() {
        createThemedForms();
        Form1->show();
        // Copied before the tick and cut to the left part of the caption, where the text is, so a
        // change elsewhere in the window can't satisfy the comparison below.
        const QImage before = grabOf(Form1).copy(0, 0, 200, 28);
        // Runs the timer's work directly instead of waiting for it. The time shown comes from the
        // fixed test clock.
        Form1->Timer2->tickNow();
        QCOMPARE(Form1->caption(), QStringLiteral("09:00:00"));
        // The caption drawn in the frame and the title given to the window system are separate:
        // the clock changes the first and must leave the second alone.
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Tockly"));
        QVERIFY(grabOf(Form1).copy(0, 0, 200, 28) != before);
        QCOMPARE(Form2->windowTitle(), QStringLiteral("About"));
    }

    void closeButtonClosesAndCaptionMoves() {
        createThemedForms();
        Form1->show();
        Form2->show();
        // The cast gives null when the form has no frame or one of another type, so the next line
        // has to come before any use of it.
        auto* frame = qobject_cast<theme::ThemedFrame*>(Form2->frame());
        QVERIFY(frame);
        // Dragging the caption moves the window (here without a window system's move).
        const QPoint start = Form2->pos();
        // A point inside the 28 rows of the caption and near its left end, away from the close
        // button.
        const QPoint grip(40, 10);
        QTest::mousePress(frame, Qt::LeftButton, {}, grip);
        QTest::mouseMove(frame, grip + QPoint(30, 20));
        // The position is relative to the frame, which has already moved by now. The window must
        // still end up one step of (30, 20) from its start, not two.
        QTest::mouseRelease(frame, Qt::LeftButton, {}, grip + QPoint(30, 20));
        QCOMPARE(Form2->pos(), start + QPoint(30, 20));

        // The close glyph shows a dark square under the mouse, and a click closes.
        const QPoint glyph = frame->closeButtonRect().center();
        // Taken before the mouse arrives, at the same point as the second sample, so the two
        // differ only by the hover effect. Frame coordinates serve for the image of the whole form
        // because the frame begins at its corner.
        const QColor plain = grabOf(Form2).pixelColor(glyph + QPoint(-7, -7));
        QTest::mouseMove(frame, glyph);
        const QColor hot = grabOf(Form2).pixelColor(glyph + QPoint(-7, -7));
        // Asks for a clear darkening, more than 10 of 255 steps, and not for an exact colour.
        QVERIFY2(hot.lightness() < plain.lightness() - 10, qPrintable(hot.name() + plain.name()));
        QTest::mouseClick(frame, Qt::LeftButton, {}, glyph);
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
    }

    void pushButton_data() {
        // The test picks its preparation by this text. Both states that begin with "hot" put the
        // pointer over the button.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("outline");
        QTest::addColumn<QColor>("firstRow");
        QTest::addColumn<QColor>("lastRow");
        QTest::newRow("normal") << "normal" << QColor(0x9F9F9F) << QColor(0xE8E8E8)
                                << QColor(0xD3D3D3);
        QTest::newRow("hot") << "hot" << QColor(0xA37D6F) << QColor(0xF9A584) << QColor(0xF0906A);
        // The window under a modal one: neither lit by the pointer nor greyed.
        QTest::newRow("hot under a modal window") << "hot-blocked" << QColor(0x9F9F9F)
                                                  << QColor(0xE8E8E8) << QColor(0xD3D3D3);
        QTest::newRow("pressed") << "pressed" << QColor(0xA5715D) << QColor(0xEF9F7F)
                                 << QColor(0xF0906A);
        QTest::newRow("disabled") << "disabled" << QColor(0xC5C5C5) << QColor(0xF0F0F0)
                                  << QColor(0xE2E2E2);
    }
    void pushButton() {
        QFETCH(QString, state);
        QFETCH(QColor, outline);
        QFETCH(QColor, firstRow);
        QFETCH(QColor, lastRow);
        createThemedForms();
        Form1->show();
        QPushButton* button = Form1->Button2;
        // Empty except in the blocked state. The disabler lasts until the test returns, which
        // keeps it in force while the image is taken and ends it before cleanup() destroys the
        // forms.
        std::optional<platform::WindowDisabler> modal;
        // Sets the attribute the style sees as hovering, without moving a real pointer. The prefix
        // also matches "hot-blocked", which has to be under the mouse to show that it is not lit
        // there.
        if (state.startsWith(QLatin1String("hot")))
            button->setAttribute(Qt::WA_UnderMouse, true);
        if (state == QLatin1String("hot-blocked"))
            modal.emplace(Form2);
        else if (state == QLatin1String("pressed"))
            button->setDown(true);
        else if (state == QLatin1String("disabled"))
            button->setEnabled(false);
        const QImage image = grabOf(button);
        const int h = image.height();
        // Column 10 is clear of the rounded corners. Rows 0 and h - 1 are the outline, and rows 1
        // and h - 2 the two ends of the filling.
        COMPARE_COLOR(image.pixelColor(10, 0), outline);
        COMPARE_COLOR(image.pixelColor(10, h - 1), outline);
        COMPARE_COLOR(image.pixelColor(0, h / 2), outline);
        COMPARE_COLOR(image.pixelColor(10, 1), firstRow);
        COMPARE_COLOR(image.pixelColor(10, h - 2), lastRow);
        // Rounded: the corner pixel is not the outline.
        QVERIFY(!near(image.pixelColor(0, 0), outline, 0));
    }

    void checkBox_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("unticked") << false << true;
        QTest::newRow("ticked") << true << true;
        QTest::newRow("ticked disabled") << true << false;
    }
    void checkBox() {
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        createThemedForms();
        Form1->show();
        QCheckBox* box = Form1->checkbox_play_sound;
        box->setChecked(checked);
        box->setEnabled(enabled);
        QStyleOptionButton option;
        option.initFrom(box);
        // The box is drawn 16 x 16, centred in the space the style reserves for it. The rectangle
        // is worked out from the style's answer, so it follows the control's size.
        QRect indicator(0, 0, 16, 16);
        indicator.moveCenter(
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
        const QImage image = grabOf(box);
        const QColor outline = image.pixelColor(indicator.left(), indicator.center().y());
        // Two pixels in from the corner is past the outline and still outside the tick, so it
        // shows the filling.
        const QColor fill = image.pixelColor(indicator.left() + 2, indicator.top() + 2);
        COMPARE_COLOR(image.pixelColor(indicator.right(), indicator.center().y()), outline);
        int tickPixels = 0;
        // Counts the pixels close to the tick's colour, as each match adds 1. A count does not
        // depend on the tick's exact shape or on its smoothed edges.
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                tickPixels += near(image.pixelColor(x, y), QColor(0x79, 0x3C, 0x24), 12);
        // Disabled comes first, because that row is ticked as well and would otherwise be held to
        // the colours of an enabled box. Grey here means that the largest and smallest channel are
        // less than 10 apart.
        if (!enabled) {
            // Greys only.
            for (const QColor& c : {outline, fill})
                QVERIFY2(qMax(c.red(), qMax(c.green(), c.blue())) -
                                 qMin(c.red(), qMin(c.green(), c.blue())) <
                             10,
                         qPrintable(c.name()));
            // The box is ticked, but its tick must not have the colour of the enabled one.
            QCOMPARE(tickPixels, 0);
        } else if (checked) {
            COMPARE_COLOR(outline, QColor(0xB4, 0x52, 0x2B));
            COMPARE_COLOR(fill, QColor(0xF0, 0x76, 0x46));
            QVERIFY2(tickPixels >= 10, qPrintable(QString::number(tickPixels)));
        } else {
            COMPARE_COLOR(outline, QColor(0xAD, 0xA9, 0xA4));
            COMPARE_COLOR(fill, QColor(Qt::white));
            QCOMPARE(tickPixels, 0);
        }
    }

    void editFields_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("edit box") << "Edit1";
        QTest::newRow("time picker") << "DateTimePicker1";
    }
    void editFields() {
        QFETCH(QString, control);
        createThemedForms();
        Form1->show();
        // Found by object name and held as a plain QWidget, because the two controls are of
        // different classes and only their picture matters.
        auto* widget = Form1->findChild<QWidget*>(control);
        QVERIFY(widget);
        const QImage image = grabOf(widget);
        const int h = image.height();
        // The border is two lines thick, a light one outside and the darker one inside. The same
        // pair is checked at the left, the top and the bottom.
        COMPARE_COLOR(image.pixelColor(0, h / 2), QColor(0xE3, 0xE1, 0xDF));
        COMPARE_COLOR(image.pixelColor(1, h / 2), QColor(0xB8, 0xB4, 0xB0));
        COMPARE_COLOR(image.pixelColor(100, 0), QColor(0xE3, 0xE1, 0xDF));
        COMPARE_COLOR(image.pixelColor(100, 1), QColor(0xB8, 0xB4, 0xB0));
        COMPARE_COLOR(image.pixelColor(200, h - 1), QColor(0xE3, 0xE1, 0xDF));
        COMPARE_COLOR(image.pixelColor(200, h - 2), QColor(0xB8, 0xB4, 0xB0));
        // Column 200 must be within both controls and clear of their text for this to show the
        // bare background.
        COMPARE_COLOR(image.pixelColor(200, h / 2), QColor(Qt::white));
    }

    void hintShadedWithBlackText() {
        themed();
        QImage image(60, 24, QImage::Format_RGB32);
        // Red is foreign to the hint, so a spot the style leaves unpainted can't pass for part of
        // the shading.
        image.fill(Qt::red);
        QStyleOptionFrame option;
        option.rect = image.rect();
        option.palette = QToolTip::palette();
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            QApplication::style()->drawPrimitive(QStyle::PE_PanelTipLabel, &option, &painter);
        }
        // Rows 1 and 22 are the second and the second to last of 24, beside the outermost rows.
        // Their colours are those of HintGradientBase and HintGradientEnd in the table above.
        COMPARE_COLOR(image.pixelColor(30, 1), QColor(Qt::white));
        COMPARE_COLOR(image.pixelColor(30, 22), QColor(0xE5, 0xE5, 0xE5));
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipText), QColor(Qt::black));
    }

    void messageBoxesKeepPlatformLook() {
        // Without a theme the box would have the platform's look in any case and the test would
        // prove nothing.
        themed();
        QStyle* boxStyle = nullptr;
        QStyle* buttonStyle = nullptr;
        QColor background;
        BoxWatcher watcher;
        // Runs while the box is open, because messageBox() returns only once it has been answered.
        // The click at the end gives that answer; without it the call would go on waiting. The
        // captured locals are still alive at that time.
        watcher.then([&](QMessageBox* box) {
            boxStyle = box->style();
            buttonStyle = box->buttons().value(0)->style();
            background = box->palette().color(QPalette::Window);
            box->button(QMessageBox::Ok)->click();
        });
        platform::messageBox(QStringLiteral("text"), QStringLiteral("Error"),
                             platform::MessageIcon::Error, platform::MessageButtons::Ok);
        QVERIFY(boxStyle && buttonStyle);
        // The pointers are used after the box has closed, so the styles have to outlive it.
        QVERIFY(!qobject_cast<theme::ThemedStyle*>(boxStyle));
        QVERIFY(!qobject_cast<theme::ThemedStyle*>(buttonStyle));
        QVERIFY(background != QColor(0xEF, 0xEB, 0xE7));
    }
};

TOCKLY_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
