#include "Theme.h"

#include "StyleData.h"
#include "ThemedFrame.h"
#include "ThemedStyle.h"

#include "platform/widgets/Form.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/fonts/FontFiles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyleFactory>
#include <QToolTip>
#include <memory>

namespace theme {

namespace {
std::optional<StyleData> g_style;
} // namespace

void registerFonts() {
    for (const QString& path : platform::themeFontFiles())
        QFontDatabase::addApplicationFont(path);
    platform::standInForMissingFamilies();
}

bool trySetStyle(const QString& name) {
    std::optional<StyleData> found = findStyle(name);
    if (!found) {
        platform::messageBox(QStringLiteral("Style '%1' not found").arg(name),
                             QStringLiteral("Error"), platform::MessageIcon::Error,
                             platform::MessageButtons::Close);
        return false;
    }
    g_style = std::move(found);

    // Under the theme Qt's Fusion, the same on every system, for what the theme leaves to
    // it; message boxes keep the platform's own look, untouched.
    auto looks = std::make_shared<const Looks>(*g_style);
    auto* style = new ThemedStyle(looks, QStyleFactory::create(QStringLiteral("Fusion")));
    auto* boxStyle = QStyleFactory::create(QApplication::style()->name());
    boxStyle->setParent(qApp);
    platform::setMessageBoxStyle(boxStyle);

    QApplication::setStyle(style); // the application owns it from here
    const QPalette palette = style->standardPalette();
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);

    platform::Form::setFrameFactory([looks](platform::Form* form, QWidget* client) {
        return new ThemedFrame(form, client, looks);
    });
    return true;
}

const StyleData* currentStyle() {
    return g_style ? &*g_style : nullptr;
}

} // namespace theme
