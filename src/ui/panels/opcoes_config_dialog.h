#pragma once

// TfrOpcoesConfig: which of the configured ways to open the agent's configuration to run.

#include <QDialog>
#include <QStringList>

class QComboBox;

namespace qorvex::ui {

class TfrOpcoesConfig : public QDialog {
    Q_OBJECT
public:
    TfrOpcoesConfig(const QStringList& names, int selected, QWidget* parent = nullptr);

    int selected() const;

private:
    QComboBox* cbNomeConfig_;
};

} // namespace qorvex::ui
