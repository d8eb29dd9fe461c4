#include "ui/config/task_list_icons.h"

#include <QPainter>
#include <QPixmap>
#include <functional>

namespace qorvex::ui {

namespace {

constexpr int kSizes[] = {16, 24, 32, 48};

// The theme's icon of that name, or the drawing at each size (painted on a 16 x 16 grid).
QIcon themed(const char* name, const std::function<void(QPainter&)>& draw) {
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (!icon.isNull()) {
        return icon;
    }
    for (const int size : kSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        draw(painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon print_icon() {
    return themed("document-print", [](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5)); // the sheet going in
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1); // the printer
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4.5)); // the printed sheet
        p.drawLine(QPointF(6, 12.5), QPointF(10, 12.5));
    });
}

QIcon rename_icon() {
    return themed("edit-rename", [](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 4.5, 15, 7)); // a text field
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(30, 30, 30), 1.2));
        p.drawLine(QPointF(2.5, 10), QPointF(4.5, 6)); // "A"
        p.drawLine(QPointF(4.5, 6), QPointF(6.5, 10));
        p.drawLine(QPointF(3.5, 8.5), QPointF(5.5, 8.5));
        p.setPen(QPen(QColor(0, 90, 200), 1.2)); // the text cursor
        p.drawLine(QPointF(9, 2.5), QPointF(9, 13.5));
        p.drawLine(QPointF(7.5, 2.5), QPointF(10.5, 2.5));
        p.drawLine(QPointF(7.5, 13.5), QPointF(10.5, 13.5));
    });
}

} // namespace qorvex::ui
