#pragma once
// Draws the program's controls in the theme: window background, push buttons, check
// boxes, edit boxes, the time picker and hints. Everything else is the base style's.

#include "Looks.h"

#include <QProxyStyle>

#include <memory>

namespace theme {

class ThemedStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of base; the looks are shared with the window frames.
    ThemedStyle(std::shared_ptr<const Looks> looks, QStyle* base);

    const Looks& looks() const { return *m_looks; }

    QPalette standardPalette() const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

private:
    void drawFace(QPainter* painter, const QRect& rect, const Face& face, bool pressed) const;
    void drawEditFrame(QPainter* painter, const QRect& rect, bool enabled) const;
    void drawCheckIndicator(QPainter* painter, const QStyleOption* option, const QWidget* widget) const;

    std::shared_ptr<const Looks> m_looks;
};

} // namespace theme
