#pragma once

// TfrRenSist: asks the new name for a task copy or rename. What can be typed is filtered as it is
// typed and cleaned when the edit is left, so the name that comes out is a plain file name.

#include <QDialog>

class QLabel;
class QLineEdit;

namespace qorvex::ui {

class TfrRenSist : public QDialog {
    Q_OBJECT
public:
    TfrRenSist(const QString& caption, const QString& current_name, QWidget* parent = nullptr);

    QString new_name() const;
    void accept() override;

private:
    QLabel* stNomeAtual_;
    QLineEdit* edNovoNome_;
};

} // namespace qorvex::ui
