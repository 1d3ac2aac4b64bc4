// Draws the program's pictures: the header band, the program icon, the tray icon and
// the desktop icons. Usage: gen_images OUTPUT_FOLDER

#include "IconWriter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

// An alarm clock: two bells, a round face with hands at 12 and 3, two feet.
void drawAlarmClock(QPainter& p, const QRectF& box, const QColor& colour)
{
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal r = std::min(w, h) * 0.36;
    const QPointF c(box.center().x(), box.top() + h * 0.56);
    const qreal stroke = std::max<qreal>(1.0, r * 0.2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Feet.
    p.drawLine(c + QPointF(-r * 0.6, r * 0.75), c + QPointF(-r * 0.95, r * 1.2));
    p.drawLine(c + QPointF(r * 0.6, r * 0.75), c + QPointF(r * 0.95, r * 1.2));
    // Bells.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int side : {-1, 1}) {
        QPainterPath bell;
        const QPointF bc = c + QPointF(side * r * 0.78, -r * 0.95);
        bell.moveTo(bc + QPointF(-side * r * 0.1, r * 0.45));
        bell.arcTo(QRectF(bc.x() - r * 0.45, bc.y() - r * 0.45, r * 0.9, r * 0.9),
                   side < 0 ? -10 : 10, side < 0 ? 200 : -200);
        bell.closeSubpath();
        p.drawPath(bell);
    }
    // Face and hands.
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.drawLine(c, c + QPointF(0, -r * 0.62));
    p.drawLine(c, c + QPointF(r * 0.5, 0));
    p.restore();
}

QImage headerBand()
{
    QImage image(650, 56, QImage::Format_RGB32);
    image.fill(QColor(232, 218, 204));
    QPainter p(&image);
    drawAlarmClock(p, QRectF(17, 10, 32, 36), Qt::black);
    p.setPen(QColor(179, 167, 156));
    p.drawLine(0, 55, 649, 55);
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

QColor gradientAt(qreal t)
{
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(86, 47), mix(85, 46), mix(82, 43));
}

// The 16 px image: the clock face alone on the shaded square, corners softened.
QImage smallIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        const QColor c = gradientAt(y / 15.0);
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, c.rgba());
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8, 8.5), QPointF(8, 4.2));
    p.drawLine(QPointF(7.5, 8), QPointF(11, 8));
    p.end();
    auto setAlpha = [&image](int x, int y, int alpha) {
        QColor c = image.pixelColor(x, y);
        c.setAlpha(alpha);
        image.setPixelColor(x, y, c);
    };
    for (int x : {0, 15}) {
        setAlpha(x, 0, 144);
        setAlpha(x, 15, 144);
        setAlpha(x, 1, 252);
        setAlpha(x, 14, 252);
    }
    return image;
}

QImage largeIcon(int n)
{
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, n);
    shade.setColorAt(0, gradientAt(0));
    shade.setColorAt(1, gradientAt(1));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    const qreal radius = n * 0.18;
    p.drawRoundedRect(QRectF(0, 0, n, n), radius, radius);
    drawAlarmClock(p, QRectF(n * 0.15, n * 0.1, n * 0.7, n * 0.8), Qt::white);
    p.end();
    return image;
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
    const QImage tray = smallIcon();
    ok = ok && write(out.filePath(QStringLiteral("TRAYICON.ico")), icoFile({tray}));
    QList<QImage> sizes;
    for (int n : {128, 64, 48, 32, 24})
        sizes.append(largeIcon(n));
    sizes.append(tray);
    ok = ok && write(out.filePath(QStringLiteral("MAINICON.ico")), icoFile(sizes));
    for (const QImage& image : sizes) {
        const QString dir = QStringLiteral("hicolor/%1x%1/apps").arg(image.width());
        out.mkpath(dir);
        ok = ok && image.save(out.filePath(dir + QStringLiteral("/tockly.png")), "PNG");
    }
    return ok ? 0 : 1;
}
