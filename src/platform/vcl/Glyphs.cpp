// Drawing the button glyphs.
#include "platform/vcl/Glyphs.h"

#include "platform/vcl/ScaledIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vcl {
namespace {

// Scaling the painter lets the coordinates below stay the same at any size: at 32 pixels the
// factor is 2, so the tip of Play at (14, 8) lands on pixel (28, 16).
QPixmap drawn(Glyph glyph, const QColor& colour, int pixels)
{
    QPixmap pixmap(pixels, pixels);
    // A new pixmap's contents are undefined until filled; the transparent fill also gives it the
    // alpha channel that Disc needs.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes are laid out on a 16-unit grid.
    painter.scale(pixels / 16.0, pixels / 16.0);
    // Without a pen the shapes end exactly at their coordinates; an outline would widen them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    auto triangle = [&](QPointF a, QPointF b, QPointF c) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        painter.drawPath(path);
    };
    switch (glyph) {
    case Glyph::Play:
        triangle({4, 2}, {14, 8}, {4, 14});
        break;
    case Glyph::Pause:
        painter.drawRect(QRectF(3, 3, 4, 10));
        painter.drawRect(QRectF(9, 3, 4, 10));
        break;
    case Glyph::Stop:
        painter.drawRect(QRectF(3, 3, 10, 10));
        break;
    case Glyph::Next:
        triangle({2, 2}, {11, 8}, {2, 14});
        painter.drawRect(QRectF(11, 2, 3, 12));
        break;
    case Glyph::Previous:
        painter.drawRect(QRectF(2, 2, 3, 12));
        triangle({14, 2}, {5, 8}, {14, 14});
        break;
    case Glyph::Eject:
        triangle({8, 2}, {14, 9}, {2, 9});
        painter.drawRect(QRectF(2, 11, 12, 3));
        break;
    case Glyph::Plus:
        painter.drawRect(QRectF(6.5, 2, 3, 12));
        painter.drawRect(QRectF(2, 6.5, 12, 3));
        break;
    case Glyph::Disc:
        painter.drawEllipse(QRectF(1, 1, 14, 14));
        // Clear mode erases instead of painting, so the hole shows whatever lies behind the icon.
        // It must follow the full disc.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    }
    return pixmap;
}

}  // namespace

QIcon drawGlyph(Glyph glyph, const QColor& colour, int size)
{
    // The values are captured by copy. At size 16 and scale 1.5 this draws 24 pixels.
    return scaledIcon([=](qreal scale) { return drawn(glyph, colour, qRound(size * scale)); });
}

}  // namespace vcl
