#include "ui/orbel/led.h"

#include <QPainter>

namespace qorvex::ui {

namespace {
constexpr int kLarguraLed = 15;
constexpr int kAlturaLed = 28;
} // namespace

TLed::TLed(const QString& sessionName, QWidget* parent)
    : QWidget(parent), v_Preenchimento(Qt::lightGray), v_Contorno(Qt::green) {
    setObjectName(QStringLiteral("Led_") + sessionName);
    setFixedSize(kLarguraLed, kAlturaLed);
}

void TLed::p_Cores(const QColor& fill, const QColor& outline) {
    if (fill == v_Preenchimento && outline == v_Contorno) {
        return;
    }
    v_Preenchimento = fill;
    v_Contorno = outline;
    update();
}

QSize TLed::sizeHint() const {
    return {kLarguraLed, kAlturaLed};
}

void TLed::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(v_Contorno, 2));
    painter.setBrush(v_Preenchimento);
    // The circle sits in the middle of the narrow, tall cell, as wide as the cell allows.
    const int d = std::min(width(), height()) - 2;
    painter.drawEllipse(QRect((width() - d) / 2, (height() - d) / 2, d, d));
}

} // namespace qorvex::ui
