#pragma once

// TfrFiltroRx: what a receiving task asks the network service for, either files that meet a set
// of criteria or one file by its key, with the purge criteria in TfrFiltrosExpurgo beside it. The
// dialog only holds controls; the task form's working record is changed on "OK" alone.

#include <QDialog>

#include "agent/core/config/task_types.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace qorvex::ui {

class TfrFiltrosExpurgo;

class TfrFiltroRx : public QDialog {
    Q_OBJECT
public:
    explicit TfrFiltroRx(const QString& task_name, QWidget* parent = nullptr);
    ~TfrFiltroRx() override;

    // Both dialogs' controls from the task, and back. The date edit shows today less the days when
    // the task counts back from today.
    void p_CfgParaTela(const agent::t_CfgTarefaEspecifica& v_Cfg);
    void p_TelaParaCfg(agent::t_CfgTarefaEspecifica& v_Cfg) const;

    TfrFiltrosExpurgo* purge_dialog() const { return frFiltrosExpurgo_; }

    // The destination shown when the dialog opened; "Arquivo específico" goes back to it.
    QString v_DestAnt;

    // Refuses a number or date the agent could not read, after telling the operator.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rgIsnClick();
    void rgFiltrosClick();
    void edOrigemExit();
    void edDestinoExit();
    void cbFlagDataChange();
    void dtpHoraEntradaChange();
    void ckDataHojeClick();
    void edDiasDifDataChange();
    void ckPesquisaExpurgoClick();
    // Which of the two groups is in force, without touching their values.
    void apply_choice();
    bool valid_number(QLineEdit* edit);
    bool valid_date(QLineEdit* edit);

    TfrFiltrosExpurgo* frFiltrosExpurgo_ = nullptr;
    QRadioButton* rgFiltros_ = nullptr;
    QGroupBox* gbFiltros_ = nullptr;
    QLineEdit* edRefArquivo_ = nullptr;
    QComboBox* cbTipoArqCons_ = nullptr;
    QLineEdit* edNumControl_ = nullptr;
    QComboBox* cbStatus_ = nullptr;
    QComboBox* cbStatusDestinatario_ = nullptr;
    QLineEdit* edOrigem_ = nullptr;
    QLineEdit* edDestino_ = nullptr;
    QComboBox* cbFlagData_ = nullptr;
    QLineEdit* dtpDataRef_ = nullptr;
    QCheckBox* ckDataHoje_ = nullptr;
    QSpinBox* edDiasDifData_ = nullptr;
    QCheckBox* ckHoraEntrada_ = nullptr;
    QTimeEdit* dtpHoraEntrada_ = nullptr;
    QGroupBox* gbDataFinal_ = nullptr;
    QLineEdit* dtpDataRefFinal_ = nullptr;
    QTimeEdit* dtpHoraEntradaFinal_ = nullptr;
    QCheckBox* ckPesquisaExpurgo_ = nullptr;
    QPushButton* btFiltrosExpurgo_ = nullptr;
    QButtonGroup* rgOrdenar_ = nullptr;
    QRadioButton* rgIsn_ = nullptr;
    QGroupBox* gbIsn_ = nullptr;
    QLineEdit* edIsn_ = nullptr;
};

// The task form's "Editar filtro...": shows the dialog for the task's filter fields and, on "OK",
// writes them back into tarefa and returns true; "Cancelar" leaves tarefa as it was.
bool f_EditaFiltroRx(QWidget* owner, agent::t_CfgTarefaEspecifica& tarefa);

} // namespace qorvex::ui
