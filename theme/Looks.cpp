/*
 * Turns the theme's textual data into ready drawing values: colours, sizes, fonts and palette
 * entries. The Looks constructor does the lookups once and keeps the results, so later painting
 * needs no parsing. Values missing from the data become invalid colours or zeros instead of
 * errors. Palette colours are held as an ordered list, which palette() replays over the palette it
 * is given; since later entries win, the order in which the constructor adds them matters.
 */
#include "Looks.h"

#include "platform/widgets/Controls.h"

#include <cmath>

namespace theme {

namespace {

constexpr int kDesignDpi = 96;

// Reads a face as top, bottom and outline. With two colours the first serves as both top and
// bottom, so "#EEEEEE,#333333" is a flat #EEEEEE fill outlined in #333333.
Face faceOf(const StyleData& data, const QString& key) {
    const QList<QColor> colors = data.lookColors(key);
    // Two colours: a flat fill and its outline.
    if (colors.size() == 2)
        return {colors[0], colors[0], colors[1]};
    // value() gives an invalid colour for a missing position, so a key that is absent yields a
    // face of three invalid colours.
    return {colors.value(0), colors.value(1), colors.value(2)};
}

} // namespace

QFont toFont(const FontEntry& entry) {
    QFont font(entry.family);
    // A point is 1/72 inch, so 8 points become 8 * 96 / 72 = 10.67, rounded to 11 pixels. Setting
    // pixels rather than points keeps the size independent of the screen's own resolution.
    font.setPixelSize(int(std::lround(entry.points * kDesignDpi / 72.0)));
    font.setBold(entry.bold);
    font.setItalic(entry.italic);
    font.setUnderline(entry.underline);
    font.setStrikeOut(entry.strikeout);
    platform::followFontsSizeAdvice(font);
    return font;
}

// Copies what it needs, so the StyleData may go away afterwards. Three kinds of source feed it:
// style colours and fonts, system colours, and looks addressed as "Section/Key".
Looks::Looks(const StyleData& data) {
    window = data.styleColor(QStringLiteral("Window"));

    captionHeight = data.lookInt(QStringLiteral("Form/CaptionHeight"));
    borderWidth = data.lookInt(QStringLiteral("Form/BorderWidth"));
    captionTextIndent = data.lookInt(QStringLiteral("Form/CaptionTextIndent"));
    captionButtonWidth = data.lookInt(QStringLiteral("Form/CaptionButtonWidth"));
    captionButtonHeight = data.lookInt(QStringLiteral("Form/CaptionButtonHeight"));
    const QList<QColor> active = data.lookColors(QStringLiteral("Form/CaptionActive"));
    captionActiveTop = active.value(0);
    captionActiveBottom = active.value(1);
    const QList<QColor> inactive = data.lookColors(QStringLiteral("Form/CaptionInactive"));
    captionInactiveTop = inactive.value(0);
    captionInactiveBottom = inactive.value(1);
    border = data.lookColor(QStringLiteral("Form/Border"));
    borderEdge = data.lookColor(QStringLiteral("Form/BorderEdge"));
    borderOutermost = data.lookColor(QStringLiteral("Form/BorderOutermost"));
    glyph = data.lookColor(QStringLiteral("Form/Glyph"));
    glyphInactive = data.lookColor(QStringLiteral("Form/GlyphInactive"));
    glyphBackHot = data.lookColor(QStringLiteral("Form/GlyphBackHot"));
    glyphBackPressed = data.lookColor(QStringLiteral("Form/GlyphBackPressed"));
    // A missing or malformed font entry falls back to a default FontEntry, whose colour is
    // invalid.
    const FontEntry normal =
        data.styleFont(QStringLiteral("CaptionTextNormal")).value_or(FontEntry{});
    const FontEntry dimmed =
        data.styleFont(QStringLiteral("CaptionTextInactive")).value_or(FontEntry{});
    captionFont = toFont(normal);
    captionFontInactive = toFont(dimmed);
    // A QFont carries no colour, so the entry's colour is kept beside the font made from it.
    captionText = normal.color;
    captionTextInactive = dimmed.color;

    buttonNormal = faceOf(data, QStringLiteral("Button/FaceNormal"));
    buttonHot = faceOf(data, QStringLiteral("Button/FaceHot"));
    buttonPressed = faceOf(data, QStringLiteral("Button/FacePressed"));
    buttonDisabled = faceOf(data, QStringLiteral("Button/FaceDisabled"));
    buttonPressedTopLine = data.lookColor(QStringLiteral("Button/PressedTopLine"));
    buttonRadius = data.lookInt(QStringLiteral("Button/Radius"));
    arrow = data.lookColor(QStringLiteral("Button/Arrow"));
    arrowDisabled = data.lookColor(QStringLiteral("Button/ArrowDisabled"));

    checkSize = data.lookInt(QStringLiteral("CheckBox/Size"));
    unticked = faceOf(data, QStringLiteral("CheckBox/Unticked"));
    ticked = faceOf(data, QStringLiteral("CheckBox/Ticked"));
    untickedDisabled = faceOf(data, QStringLiteral("CheckBox/UntickedDisabled"));
    tickedDisabled = faceOf(data, QStringLiteral("CheckBox/TickedDisabled"));
    tick = data.lookColor(QStringLiteral("CheckBox/Tick"));
    tickDisabled = data.lookColor(QStringLiteral("CheckBox/TickDisabled"));

    editField = data.styleColor(QStringLiteral("Edit"));
    editFieldDisabled = data.styleColor(QStringLiteral("EditDisabled"));
    // This is the style colour named "Border", a different entry from the look "Form/Border" that
    // fills the window frame's border above.
    editOutline = data.styleColor(QStringLiteral("Border"));
    editOuterLine = data.lookColor(QStringLiteral("Edit/OuterLine"));

    hintTop = data.styleColor(QStringLiteral("HintGradientBase"));
    hintBottom = data.styleColor(QStringLiteral("HintGradientEnd"));
    hintOutline = data.lookColor(QStringLiteral("Hint/Outline"));

    // Appends without looking for an earlier entry of the same group and role, so a repeated pair
    // is settled by order: the later one takes effect in palette().
    const auto set = [this](QPalette::ColorGroup group, QPalette::ColorRole role, const QColor& c) {
        if (c.isValid()) // a colour the theme leaves open keeps the platform's
            m_paletteColors.append({group, role, c});
    };
    // Several roles may draw on one system colour: clBtnFace, for instance, supplies Window,
    // AlternateBase and Button, so changing that entry in the theme moves all three.
    const struct {
        QPalette::ColorRole role;
        const char* name;
    } systemRoles[] = {
        {QPalette::Window, "clBtnFace"},         {QPalette::WindowText, "clWindowText"},
        {QPalette::Base, "clWindow"},            {QPalette::AlternateBase, "clBtnFace"},
        {QPalette::Text, "clWindowText"},        {QPalette::Button, "clBtnFace"},
        {QPalette::ButtonText, "clBtnText"},     {QPalette::Light, "clBtnHighlight"},
        {QPalette::Midlight, "cl3DLight"},       {QPalette::Mid, "clBtnShadow"},
        {QPalette::Dark, "clBtnShadow"},         {QPalette::Shadow, "cl3DDkShadow"},
        {QPalette::Highlight, "clHighlight"},    {QPalette::HighlightedText, "clHighlightText"},
        {QPalette::ToolTipBase, "clInfoBk"},     {QPalette::ToolTipText, "clInfoText"},
    };
    for (const auto& [role, name] : systemRoles) {
        const QColor color = data.systemColor(QLatin1String(name));
        // The system colours make no difference between the groups, so the same colour goes to all
        // three; the disabled texts are set apart further down.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            set(group, role, color);
    }
    // Takes just the colour of a font entry. If the entry is missing the colour is invalid, set()
    // skips it, and the disabled role keeps the system colour given in the loop above. These calls
    // must stay after that loop, or the general colours would overwrite the disabled ones.
    const auto fontColor = [&data](const char* name) {
        return data.styleFont(QLatin1String(name)).value_or(FontEntry{}).color;
    };
    set(QPalette::Disabled, QPalette::WindowText, fontColor("StaticTextDisabled"));
    set(QPalette::Disabled, QPalette::Text, fontColor("EditBoxTextDisabled"));
    set(QPalette::Disabled, QPalette::ButtonText, fontColor("ButtonTextDisabled"));
}

// Works on its own copy of the palette and changes just the listed roles, so the rest of the base,
// and the caller's palette, stay as they were.
QPalette Looks::palette(QPalette base) const {
    for (const PaletteColor& c : m_paletteColors)
        base.setColor(c.group, c.role, c.color);
    return base;
}

} // namespace theme
