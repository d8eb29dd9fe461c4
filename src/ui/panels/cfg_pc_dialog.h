#pragma once

// TfrCfgPC: the panel options. Whether the tray panel starts at logon, whether the monitoring
// window opens when the panel starts and, in the monitoring window's variant, whether the session
// logs scroll to their newest line.

#include <QDialog>

class QCheckBox;

namespace qorvex::ui {

struct PanelOptions {
    bool run_at_logon = false;
    bool show_at_start = false;
    bool auto_scroll = false; // the monitoring window's variant only
};

class TfrCfgPC : public QDialog {
    Q_OBJECT
public:
    // With `with_scroll` the dialog has the monitoring window's auto-scroll box.
    TfrCfgPC(const PanelOptions& options, bool with_scroll, QWidget* parent = nullptr);

    PanelOptions options() const;

private:
    QCheckBox* ckCarregaNoLogon_;
    QCheckBox* ckMostraAoCarregar_;
    QCheckBox* ckRolagem_ = nullptr;
};

} // namespace qorvex::ui
