#pragma once

// The configuration program's main window: the task list and the general configuration, loaded
// from the file when the form is made and written back by "OK" and "Aplicar". Fields the form
// does not show keep the values read from the file.

#include <QDialog>
#include <functional>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/general_types.h"
#include "ui/config/general_bindings.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qorvex::ui {

class FileEdit;
class QuorvanelCfgFileRow;
class TfrListaDeTarefasCfg;

class TfrConfigGenerico : public QDialog {
    Q_OBJECT
public:
    explicit TfrConfigGenerico(agent::AgentConfig& config, QWidget* parent = nullptr);
    ~TfrConfigGenerico() override;

    // The save shared by "OK" and "Aplicar": true when everything was written.
    bool f_SalvaConfiguracao();

    TfrListaDeTarefasCfg* task_list() const { return frListaDeTarefasCfg; }

    // The activation-window editor for one kind, opened by the kind's window button; it edits
    // the working copy, which reaches the file only when the form saves.
    using WindowEditor = std::function<void(QWidget* parent, const QString& caption_suffix,
                                            agent::t_JanelasAtivacao& windows)>;
    void set_window_editor(WindowEditor editor) { window_editor_ = std::move(editor); }
    // The network control's own configuration file (empty: its default), edited in a dialog.
    using QuorvanelConfigEditor = std::function<void(QWidget* parent, const QString& file)>;
    void set_quorvanel_config_editor(QuorvanelConfigEditor editor);
    // The connection-string editor: the edited string, or the given one when cancelled.
    using ConnectionStringEditor = std::function<QString(QWidget* parent, const QString& text)>;
    void set_connection_string_editor(ConnectionStringEditor editor);

private:
    QWidget* build_intervals_page();
    QWidget* build_kind_group(int kind);
    QWidget* build_connections_page();
    QWidget* build_quorvanel_page();
    QWidget* build_database_page();
    QWidget* build_events_page();
    QWidget* build_logs_page();
    QWidget* build_mail_page();

    void FormCreate();
    void ckEnvMailErrosClick();
    void ckGeraLogErrosClick();
    void ckGeraLogEventosClick();
    void edAssuntoMailErrosExit();
    void meCorpoMailErrosExit();
    void show_quorvanel_page();
    // The general file as it is now, and whether it holds other settings than on_file_.
    agent::t_CfgMonGenerico read_file() const;
    bool saved_elsewhere() const;

    agent::AgentConfig& config_;
    agent::t_CfgMonGenerico rec_;
    // The settings as the file held them when the form loaded or last saved them.
    agent::t_CfgMonGenerico on_file_;
    agent::PerKind<agent::t_JanelasAtivacao> v_JanelasAtivacaoAux{};
    GeneralBindings bindings_;
    WindowEditor window_editor_;
    ConnectionStringEditor connection_string_editor_;

    QTabWidget* pcOperacao = nullptr;
    QTabWidget* pcConexoes = nullptr;
    QWidget* tsConexoesOperacao = nullptr;
    QWidget* tsQuorvanel = nullptr;
    TfrListaDeTarefasCfg* frListaDeTarefasCfg = nullptr;
    QLineEdit* interval_edits_[agent::kSessionKinds] = {};
    FileEdit* event_log_edits_[agent::kSessionKinds] = {};
    QuorvanelCfgFileRow* cfg_file_ = nullptr;
    QCheckBox* ckGeraLogErros = nullptr;
    QCheckBox* ckGeraLogEventos = nullptr;
    QCheckBox* ckGeraLogErrosParcial = nullptr;
    FileEdit* edArqLogErros = nullptr;
    QCheckBox* ckEnvMailErros = nullptr;
    QGroupBox* gbMailErros = nullptr;
    QGroupBox* gbSessoesErros = nullptr;
    QLineEdit* edAssuntoMailErros = nullptr;
    QPlainTextEdit* meCorpoMailErros = nullptr;
    QLineEdit* edDataBaseNameUploads = nullptr;
    QPushButton* btConnStr = nullptr;
};

} // namespace qorvex::ui
