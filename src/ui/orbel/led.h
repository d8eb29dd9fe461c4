#pragma once

// A session's lamp in Orbel's main window: a small circle whose fill and outline tell the session's
// state at a glance.

#include <QColor>
#include <QString>
#include <QWidget>

namespace qorvex::ui {

class TLed : public QWidget {
public:
    // Silver fill and green outline until the first refresh; objectName "Led_" + session name.
    explicit TLed(const QString& sessionName, QWidget* parent = nullptr);

    void p_Cores(const QColor& fill, const QColor& outline);
    QColor f_Preenchimento() const { return v_Preenchimento; }
    QColor f_Contorno() const { return v_Contorno; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor v_Preenchimento;
    QColor v_Contorno;
};

} // namespace qorvex::ui
