#pragma once

// The row that names the network control's own configuration file of a form: the file edit
// (edNomeCfgQuorvanelEsp), "<Padrão>" standing in its place while the name is empty, and the
// button that edits the file. The general form and the task form both hold one.

#include <QWidget>
#include <functional>

class QPushButton;
class QStackedWidget;

namespace qorvex::ui {

class FileEdit;

class QuorvanelCfgFileRow : public QWidget {
    Q_OBJECT
public:
    explicit QuorvanelCfgFileRow(QWidget* parent = nullptr);
    ~QuorvanelCfgFileRow() override;

    // Edits the named file (empty: the control's default); the button stays disabled without it.
    using Editor = std::function<void(QWidget* parent, const QString& file)>;
    void set_editor(Editor editor);

    QString text() const;
    void setText(const QString& text);
    // "<Padrão>" exactly while the trimmed name is empty (the rule on leaving the edit).
    void show_default_when_empty();
    // The edit in front with the keyboard focus.
    void focus_edit();

    FileEdit* edit() const { return edNomeCfgQuorvanelEsp_; }

private:
    FileEdit* edNomeCfgQuorvanelEsp_;
    QStackedWidget* stack_;
    QPushButton* btConfigQuorvanel_;
    Editor editor_;
};

} // namespace qorvex::ui
