// Draws the program's pictures: the header band, the program icon, the tray icon and
// the desktop icons, each also at twice its size for dense screens (and the tray icon
// at the sizes panels ask for). Usage: gen_images OUTPUT_FOLDER
//
// Shapes are painted many times larger than their target and averaged down, so edges
// are smooth without a blurry look; the header band has no alpha, so the pictogram is
// blended straight into the beige.

#include "IconWriter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSuper = 8; // samples per pixel along each axis

// How much of each pixel of a w x h picture the painted shapes cover, 0..1. The
// callback paints in pixel units of the target; it is scaled up here.
std::vector<double> coverage(int w, int h, const std::function<void(QPainter&)>& paint)
{
    QImage big(w * kSuper, h * kSuper, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kSuper, kSuper);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        paint(p);
    }
    std::vector<double> out(std::size_t(w) * std::size_t(h), 0.0);
    for (int y = 0; y < h * kSuper; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(big.constScanLine(y));
        for (int x = 0; x < w * kSuper; ++x)
            out[std::size_t(y / kSuper) * std::size_t(w) + std::size_t(x / kSuper)] +=
                qAlpha(row[x]);
    }
    for (double& v : out)
        v /= 255.0 * kSuper * kSuper;
    return out;
}

int blend(int from, int to, double amount)
{
    return int(std::lround(from + (to - from) * std::clamp(amount, 0.0, 1.0)));
}

// The alarm clock, drawn in its own frame of 33 x 37 units: at one unit per pixel it
// fills the header's pictogram box exactly. The face's centre, radii and the hands' widths
// are whole or half units so that, at that size, the straight edges fall on pixel edges.
constexpr double kClockWidth = 33.0;
constexpr double kClockHeight = 37.0;

QPainterPath alarmClockPath()
{
    const QPointF c(16.5, 18.5);
    const double outer = 12.5;
    const double inner = 9.5;
    QPainterPath ring;
    ring.addEllipse(c, outer, outer);
    QPainterPath hole;
    hole.addEllipse(c, inner, inner);
    QPainterPath path = ring.subtracted(hole);
    // Parts are joined with united() so that the hole of the ring stays open.
    auto add = [&path](const QPainterPath& part) { path = path.united(part); };

    // Bells: domes above the face, tilted outwards, their flat side a little off the ring.
    for (int side : {-1, 1}) {
        QPainterPath dome;
        const double r = 6.0;
        dome.moveTo(-r, 0);
        dome.arcTo(QRectF(-r, -r, 2 * r, 2 * r), 180, -180);
        dome.closeSubpath();
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(side * 45.0);
        t.translate(0, -(outer + 1.5));
        add(t.map(dome));
    }

    // The hammer between the bells: a short stem on the face with a small knob.
    QPainterPath stem;
    stem.addRect(QRectF(c.x() - 1.0, c.y() - outer - 2.5, 2.0, 3.0));
    add(stem);
    QPainterPath knob;
    knob.addRoundedRect(QRectF(c.x() - 2.5, c.y() - outer - 4.0, 5.0, 2.0), 1.0, 1.0);
    add(knob);

    // Feet: short slanted legs from the lower part of the ring, rounded at the ends.
    for (int side : {-1, 1}) {
        QPainterPath leg;
        leg.addRoundedRect(QRectF(-1.5, 0, 3.0, 9.5), 1.5, 1.5);
        QTransform t;
        t.translate(c.x() + side * 7.6, c.y() + 9.0);
        t.rotate(-side * 38.0);
        add(t.map(leg));
    }

    // Hands at 12 and 3, the minute hand the longer, and a pin in the middle.
    QPainterPath minuteHand;
    minuteHand.addRoundedRect(QRectF(c.x() - 1.5, c.y() - 7.5, 3.0, 9.0), 1.0, 1.0);
    add(minuteHand);
    QPainterPath hourHand;
    hourHand.addRoundedRect(QRectF(c.x() - 1.5, c.y() - 1.5, 7.0, 3.0), 1.0, 1.0);
    add(hourHand);
    return path;
}

// Paints the clock so that its frame fills `box`.
void paintAlarmClock(QPainter& p, const QRectF& box)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / kClockWidth, box.height() / kClockHeight);
    p.drawPath(alarmClockPath());
    p.restore();
}

const QColor kBeige(232, 218, 204);
const QColor kBottomLine(179, 167, 156);

// The header band at `scale` times its size: at 1 the 650 x 56 picture, at 2 the same
// drawing with twice the detail for screens at twice the density.
QImage headerBand(int scale = 1)
{
    const int w = 650 * scale;
    const int h = 56 * scale;
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(kBeige);
    // The pictogram box: x 17..49, y 10..46.
    const auto ink = coverage(w, h, [scale](QPainter& p) {
        p.scale(scale, scale);
        paintAlarmClock(p, QRectF(17, 10, kClockWidth, kClockHeight));
    });
    for (int y = 0; y < h - scale; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = ink[std::size_t(y) * w + std::size_t(x)];
            if (a <= 0)
                continue;
            image.setPixelColor(x, y,
                                QColor(blend(kBeige.red(), 0, a), blend(kBeige.green(), 0, a),
                                       blend(kBeige.blue(), 0, a)));
        }
    for (int y = h - scale; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, kBottomLine);
    return image;
}

// Faint fringes only blur a small picture: drop them, and make nearly full pixels full.
void sharpen(std::vector<double>& ink)
{
    for (double& v : ink) {
        if (v < 0.12)
            v = 0;
        else if (v > 0.88)
            v = 1;
    }
}

// The icons' grey, 86/85/82 in the top row to 47/46/43 in the bottom row.
QColor shadeOfRow(int y, int n)
{
    const double t = n > 1 ? double(y) / (n - 1) : 0.0;
    return QColor(blend(86, 47, t), blend(85, 46, t), blend(82, 43, t));
}

// White ink (coverage per pixel) on the icons' shaded grey, clipped to a shape's coverage.
QImage whiteOnShade(int n, const std::vector<double>& ink, const std::vector<double>& shape)
{
    QImage image(n, n, QImage::Format_ARGB32);
    for (int y = 0; y < n; ++y) {
        const QColor shade = shadeOfRow(y, n);
        for (int x = 0; x < n; ++x) {
            const std::size_t i = std::size_t(y) * n + std::size_t(x);
            const double a = ink[i];
            image.setPixel(x, y,
                           qRgba(blend(shade.red(), 255, a), blend(shade.green(), 255, a),
                                 blend(shade.blue(), 255, a), blend(0, 255, shape[i])));
        }
    }
    return image;
}

// The 16 px picture, shared by the tray and the program icon: the clock face alone.
// It is laid out on the pixel grid: the ring's centre is a pixel corner and its radii
// are whole pixels, so its top, bottom and sides are sharp two-pixel bands and only the
// diagonals are shaded; the hands are two-pixel bars on pixel edges.
QImage smallIcon()
{
    const int n = 16;
    auto ink = coverage(n, n, [](QPainter& p) {
        QPainterPath ring;
        ring.addEllipse(QPointF(8, 8), 7, 7);
        QPainterPath hole;
        hole.addEllipse(QPointF(8, 8), 5, 5);
        p.drawPath(ring.subtracted(hole));
        p.drawRect(QRectF(7, 4, 2, 5));  // to 12
        p.drawRect(QRectF(7, 7, 4, 2));  // to 3
    });
    sharpen(ink);
    QImage image = whiteOnShade(n, ink, std::vector<double>(std::size_t(n) * n, 1.0));
    // Softened corners: the corner pixels half clear, their neighbours in the side
    // columns a touch.
    auto setAlpha = [&image](int x, int y, int alpha) {
        const QRgb p = image.pixel(x, y);
        image.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), alpha));
    };
    for (int x : {0, n - 1}) {
        setAlpha(x, 0, 144);
        setAlpha(x, n - 1, 144);
        setAlpha(x, 1, 252);
        setAlpha(x, n - 2, 252);
    }
    return image;
}

// The clock face of the 16 px picture drawn at n px (n > 16), for screens and panels
// that show the tray icon larger: the same ring, hands and shading, the corners rounded
// by as much as the 16 px picture softens them.
QImage faceIcon(int n)
{
    const double u = n / 16.0;
    auto ink = coverage(n, n, [u](QPainter& p) {
        QPainterPath ring;
        ring.addEllipse(QPointF(8 * u, 8 * u), 7 * u, 7 * u);
        QPainterPath hole;
        hole.addEllipse(QPointF(8 * u, 8 * u), 5 * u, 5 * u);
        p.drawPath(ring.subtracted(hole));
        p.drawRect(QRectF(7 * u, 4 * u, 2 * u, 5 * u)); // to 12
        p.drawRect(QRectF(7 * u, 7 * u, 4 * u, 2 * u)); // to 3
    });
    if (n <= 32)
        sharpen(ink);
    const auto square = coverage(n, n, [n, u](QPainter& p) {
        p.drawRoundedRect(QRectF(0, 0, n, n), 1.2 * u, 1.2 * u);
    });
    return whiteOnShade(n, ink, square);
}

// The larger sizes: the whole alarm clock in white on the shaded rounded square.
QImage largeIcon(int n)
{
    const double radius = n * 0.18;
    const auto square = coverage(n, n, [n, radius](QPainter& p) {
        p.drawRoundedRect(QRectF(0, 0, n, n), radius, radius);
    });
    // The clock takes about three quarters of the height, centred.
    const double scale = n * 0.74 / kClockHeight;
    const QRectF box((n - kClockWidth * scale) / 2, (n - kClockHeight * scale) / 2,
                     kClockWidth * scale, kClockHeight * scale);
    auto ink = coverage(n, n, [box](QPainter& p) { paintAlarmClock(p, box); });
    if (n <= 32)
        sharpen(ink);

    return whiteOnShade(n, ink, square);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_images OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));

    bool ok = headerBand().save(out.filePath(QStringLiteral("PNG_TOP_BG.png")), "PNG");
    ok = ok && headerBand(2).save(out.filePath(QStringLiteral("PNG_TOP_BG@2x.png")), "PNG");
    const QImage tray = smallIcon();
    ok = ok && write(out.filePath(QStringLiteral("TRAYICON.ico")), icoFile({tray}));
    // The tray icon at the sizes panels ask for, at one and two pixels a point.
    QList<QImage> traySizes;
    for (int n : {20, 22, 24, 32, 40, 44, 48, 64})
        traySizes.append(faceIcon(n));
    ok = ok && write(out.filePath(QStringLiteral("TRAYICON_SIZES.ico")), icoFile(traySizes));
    QList<QImage> sizes;
    for (int n : {128, 64, 48, 32, 24})
        sizes.append(largeIcon(n));
    sizes.append(tray);
    ok = ok && write(out.filePath(QStringLiteral("MAINICON.ico")), icoFile(sizes));
    // Each image of the program icon at twice its size, the 16 px face included.
    QList<QImage> sizes2x;
    for (int n : {256, 128, 96, 64, 48})
        sizes2x.append(largeIcon(n));
    sizes2x.append(faceIcon(32));
    ok = ok && write(out.filePath(QStringLiteral("MAINICON@2x.ico")), icoFile(sizes2x));
    for (const QImage& image : QList<QImage>{sizes2x.first()} + sizes) {
        const QString dir = QStringLiteral("hicolor/%1x%1/apps").arg(image.width());
        out.mkpath(dir);
        ok = ok && image.save(out.filePath(dir + QStringLiteral("/tockly.png")), "PNG");
    }
    if (!ok)
        std::fprintf(stderr, "gen_images: could not write the pictures to %s\n", argv[1]);
    return ok ? 0 : 1;
}
