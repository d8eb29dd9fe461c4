#pragma once

// TfrmCampos: the picker of the parameter macros that additional processing fills in at run time
// (the tokens of the macro resolver, each with what it stands for).

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace qorvex::ui {

class TfrmCampos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCampos(QWidget* parent = nullptr);

    // The tokens of the selected lines in list order, each preceded by one blank: what "Inserir"
    // appends to the name.
    QString selected_tokens() const;

    // The lines of the list: token, blanks, description.
    static QStringList lines();

private:
    QListWidget* lsCampos_;
};

} // namespace qorvex::ui
