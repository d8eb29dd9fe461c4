#pragma once

// A protocol template as the network service keeps it, shown read-only with the external
// variables it would be filled with.

#include <QDialog>

namespace qorvex::ui {

class TfrGabarito : public QDialog {
    Q_OBJECT
public:
    TfrGabarito(const QString& gabarito, const QString& variaveis, QWidget* parent = nullptr);
};

} // namespace qorvex::ui
