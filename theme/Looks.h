#pragma once
// The drawing values of the theme, taken once from its data.

#include "StyleData.h"

#include <QFont>
#include <QPalette>

namespace theme {

struct Face {
    QColor top;
    QColor bottom;
    QColor outline;
};

struct Looks {
    explicit Looks(const StyleData& data);

    QColor window; // every window's client background

    // Window frame.
    int captionHeight = 0;
    int borderWidth = 0;
    int captionTextIndent = 0;
    int captionButtonWidth = 0;
    int captionButtonHeight = 0;
    QColor captionActiveTop, captionActiveBottom;
    QColor captionInactiveTop, captionInactiveBottom;
    QColor border, borderEdge, borderOutermost;
    QColor glyph, glyphInactive, glyphBackHot, glyphBackPressed;
    QFont captionFont, captionFontInactive;
    QColor captionText, captionTextInactive;

    // Push buttons.
    Face buttonNormal, buttonHot, buttonPressed, buttonDisabled;
    QColor buttonPressedTopLine;
    int buttonRadius = 0;
    QColor arrow, arrowDisabled;

    // Check boxes: fill and outline, and the tick.
    int checkSize = 0;
    Face unticked, ticked, untickedDisabled, tickedDisabled;
    QColor tick, tickDisabled;

    // Edit box and time picker.
    QColor editField, editFieldDisabled, editOutline, editOuterLine;

    // Hints.
    QColor hintTop, hintBottom, hintOutline;

    // The palette the theme's system colours and fonts make of the platform's own.
    QPalette palette(QPalette base) const;

private:
    struct PaletteColor {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QColor color;
    };
    // Looked up once: the palette is asked for by every style Qt makes of it.
    QList<PaletteColor> m_paletteColors;
};

// A font entry at the program's design scale of 96 pixels per inch.
QFont toFont(const FontEntry& entry);

} // namespace theme
