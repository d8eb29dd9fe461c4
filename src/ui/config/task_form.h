#pragma once

// TfrConfigEspec: the form that edits one task. It loads the task file into its working record
// when it is first shown, copies the record into its controls, and "OK" and "Aplicar" copy the
// controls back and write the task file. Fields the form does not show keep the loaded values.

#include <QDialog>
#include <functional>
#include <optional>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/task_types.h"
#include "platform/file_identity.h"
#include "ui/config/record_bindings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qorvex::ui {

class FileEdit;
class QuorvanelCfgFileRow;
class RadioGroup;
class TCfgMovAposOp;
class TCfgProcAdic;
class TframeCfgFTP;
class TfrPerExecucao;

class TfrConfigEspec : public QDialog {
    Q_OBJECT
public:
    TfrConfigEspec(agent::AgentConfig& config, const QString& tarefa, QWidget* parent = nullptr);

    // The load done when the form is first shown; public so a caller may load before showing.
    void FormShow();
    // The save shared by "OK" and "Aplicar": true when the task file was written.
    bool f_SalvaConfiguracao();

    // The network control's configuration file editor (empty: none, the button stays disabled).
    using QuorvanelConfigEditor = std::function<void(QWidget* parent, const QString& file)>;
    void set_quorvanel_config_editor(QuorvanelConfigEditor editor);

    bool v_Ativando = false;
    agent::t_CfgTarefaEspecifica v_CfgTarefaEspecifica;
    QString v_TarefaEspec;

    // Escape and the window manager's close answer like "Cancelar", so the caller sees one result
    // for a form left without saving.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Bindings = RecordBindings<agent::t_CfgTarefaEspecifica>;

    QWidget* build_upload_page();
    QWidget* build_upload_references(QWidget* parent);
    QWidget* build_protocol_group(QWidget* parent);
    QWidget* build_upload_subpages(QWidget* parent);
    QWidget* build_download_page();
    QWidget* build_download_subpages(QWidget* parent);
    QWidget* build_commands_page();
    QWidget* build_ftp_upload_page();
    QWidget* build_ftp_download_page();
    QWidget* build_connections_page();
    QWidget* build_quorvanel_connection(QWidget* parent);

    // Makers of the controls that many pages hold, each tied to its field.
    struct ProcPath {
        bool ftp;
        bool tx;
        bool antes;
        bool grupo;
    };
    TCfgProcAdic* proc_box(QWidget* parent, const char* name, const QString& caption,
                           ProcPath path);
    TCfgMovAposOp* after_box(QWidget* parent, const char* name, const QString& caption,
                             const char* days,
                             agent::t_CfgMovAposOp agent::t_CfgTarefaEspecifica::*field);
    TCfgMovAposOp* ftp_after_box(QWidget* parent, const char* name, const QString& caption,
                                 const char* days, agent::t_CfgMovAposOp agent::T_CfgFtp::*field);
    TfrPerExecucao* periodicity(QWidget* parent, const char* name,
                                agent::t_Periodicidade agent::t_CfgTarefaEspecifica::*field);
    RadioGroup* sim_nao_field(QWidget* parent, const char* name, const QString& caption,
                              Bindings& where, bool agent::t_CfgTarefaEspecifica::*field);
    RadioGroup* choice_field(QWidget* parent, const char* name, const QString& caption,
                             const QStringList& items, Bindings& where,
                             int agent::t_CfgTarefaEspecifica::*field);
    FileEdit* folder_edit(QWidget* parent, const char* name, const QString& caption,
                          const QString& dialog_text);
    QWidget* extension_rule(QWidget* parent, const char* check, const QString& caption,
                            const char* ext1, const char* ext2, const QString& label,
                            bool agent::t_CfgTarefaEspecifica::*flag,
                            std::string agent::t_CfgTarefaEspecifica::*first,
                            std::string agent::t_CfgTarefaEspecifica::*second);
    QPushButton* jump_button(QWidget* parent, const char* name, const QString& caption, bool ftp);

    // The rules of the form.
    void p_AplicaRegras();
    void rgAcaoSobreListaArqDispClick();
    void rgVincTxQuorvanelClick();
    void rgVincRxQuorvanelClick();
    void protocol_enabling();
    void reduce_to_file_name(QLineEdit* edit);
    void show_connection_page(bool ftp);

    // The protocol template list, filled and shown by the template routines.
    void p_EditarFiltro();
    void p_PreencheGabaritos(bool atualizar);
    void p_VerGabarito();

    // Whether the task file holds other settings than those this form loaded.
    bool saved_elsewhere() const;

    agent::AgentConfig& config_;
    bool loaded_ = false;
    // The task as the file held it when the form loaded or last saved it, and the file itself
    // then (empty when there was none).
    agent::t_CfgTarefaEspecifica on_file_;
    std::optional<platform::FileIdentity> file_seen_;
    std::optional<platform::FileIdentity> task_file_now() const;
    Bindings ftp_fields_;  // save step 1
    Bindings head_fields_; // save step 2
    Bindings rest_fields_; // save step 5
    QuorvanelConfigEditor quorvanel_config_editor_;

    QTabWidget* PageControl1 = nullptr;
    QWidget* tsConexoesSessoes = nullptr;
    QTabWidget* pcConexoes = nullptr;
    QWidget* tsConexaoQuorvanel = nullptr;
    QWidget* tsConexaoFtp = nullptr;
    QLineEdit* edDescricaoTarefa = nullptr;
    QCheckBox* ckProcurarArquivosFTP = nullptr;
    QCheckBox* ckTransmitirRecebidosParaFTP = nullptr;
    QRadioButton* rgProtNao = nullptr;
    QRadioButton* rgProtConforme = nullptr;
    QRadioButton* rgProtEspecifico = nullptr;
    QComboBox* cbListaGabaritos = nullptr;
    QPushButton* btVerGabaritoSelecionado = nullptr;
    QPushButton* btAtualizaListaGabaritos = nullptr;
    QLineEdit* edNomeControleLock = nullptr;
    RadioGroup* rgAcaoSobreListaArqDisp = nullptr;
    QGroupBox* gbDownload = nullptr;
    RadioGroup* rgTiposDeComandos = nullptr;
    QGroupBox* gbArqsComando = nullptr;
    QGroupBox* gbLinhasDeComando = nullptr;
    RadioGroup* rgVincRxQuorvanel = nullptr;
    FileEdit* edDirOrigemFtpNaoVinc = nullptr;
    QLabel* lbDirOrigemFtpNaoVinc = nullptr;
    RadioGroup* rgVincTxQuorvanel = nullptr;
    FileEdit* edDirDestinoFtpNaoVinc = nullptr;
    QLabel* lbDirDestinoFtpNaoVinc = nullptr;
    RadioGroup* rgQualConfigQuorvanel = nullptr;
    QGroupBox* gbSessaoQuorvanel = nullptr;
    RadioGroup* rgQualConfigFtp = nullptr;
    QGroupBox* gbParamFtpEspecificos = nullptr;
    QuorvanelCfgFileRow* cfg_file_ = nullptr;
    TframeCfgFTP* frameCfgFTP1 = nullptr;
    std::vector<std::function<void()>> extension_rules_;
};

} // namespace qorvex::ui
