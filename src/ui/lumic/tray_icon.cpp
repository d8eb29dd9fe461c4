/*
 * Paints the same picture once for each of six sizes and collects the pixmaps in one icon, so the
 * tray can pick a near size instead of stretching a single image.
 */
#include "ui/lumic/tray_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qorvex::ui {
namespace {

// Two folders and an arrow from one to the other, on a 32-unit grid scaled to each size.
QPixmap f_Desenha(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5, and a folder 13 units wide takes 6.5 pixels.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    const auto folder = [&p](qreal x, const QColor& colour) {
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(x, 8, 13, 15), 2, 2);
        p.drawRoundedRect(QRectF(x, 5, 6, 5), 1, 1);
    };
    folder(1, QColor(0x2f, 0x6d, 0xb3));
    folder(18, QColor(0x3b, 0x9a, 0x4a));
    QPainterPath arrow;
    arrow.moveTo(6, 23);
    arrow.lineTo(19, 23);
    arrow.lineTo(19, 19);
    arrow.lineTo(27, 25);
    arrow.lineTo(19, 31);
    arrow.lineTo(19, 27);
    arrow.lineTo(6, 27);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x5a, 0x3a, 0x00), 1));
    p.setBrush(QColor(0xf0, 0xa0, 0x20));
    // Drawn last so that the arrow lies over both folders.
    p.drawPath(arrow);
    return pixmap;
}

} // namespace

QIcon f_IconeLumic() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(f_Desenha(size));
    }
    return icon;
}

} // namespace qorvex::ui
