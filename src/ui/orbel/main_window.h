#pragma once

// TfrTratadorPainelControle: Orbel's main window. Every two seconds it reads the status root the
// agent publishes into, keeps one docked session window and one lamp per enabled session, tells
// whether the agent is alive and in which state its service is, and starts or stops the agent's
// service and the service monitor (or, for an agent running as an application, asks it to stop
// through the run-control file).

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shared/status_paths.h"
#include "ui/panels/panel_settings.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace qorvex {
class ServiceControl;
struct ServiceStatus;
} // namespace qorvex

namespace qorvex::ui {

class TLed;
class TfrmMsgTratador;

class TfrTratadorPainelControle : public QMainWindow {
    Q_OBJECT
public:
    // `own_arguments` go into the logon entry the options dialog writes.
    TfrTratadorPainelControle(PanelSettings settings, ServiceControl& services,
                              std::vector<std::string> own_arguments, QWidget* parent = nullptr);
    ~TfrTratadorPainelControle() override;

    // The tick counter the agent's activity is compared with (the system's by default).
    void set_tick_source(std::function<std::uint64_t()> tick) { tick_ = std::move(tick); }

    // One refresh of the whole window now.
    void p_AtualizaTela();
    void p_AtivaServico();
    void p_DesativaServico();
    // The second start's "/SHOW": back from minimised, to the front, refreshing again.
    void p_RestoreRequest();
    // "/STOP" and the end of the session: ends Orbel with its settings saved.
    void p_Terminate();

    bool f_AplicacaoAtiva() const { return v_AplicacaoAtiva; }
    std::uint64_t f_UltimaMsg() const { return v_UltimaMsg; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Sessao {
        QPointer<TfrmMsgTratador> janela;
        TLed* led = nullptr;
        QAction* item = nullptr;
    };

    void build_status_strip();
    void build_menus();
    void p_Iniciar();
    void p_CorrigeJanela();
    void p_GravaJanela();
    void p_MostraInfo();
    void p_SolicitaFinalizacao(bool also_service_section);

    // One session folder of the refresh; throws what it could not read.
    void p_AtualizaPasta(const std::string& folder, bool alive);
    void p_RemoveSessao(const QString& key);
    Sessao& p_CriaSessao(const QString& name, const QString& caption, const std::string& folder);
    bool f_NomeDeOutraJanela(const QString& name) const;

    ServiceStatus f_EstadoServico(const std::string& name);
    // Wait until the service leaves the pending state; its last state.
    int p_IniciaServico(const std::string& name);
    int p_ParaServico(const std::string& name);
    // Hands the request over and watches the pending state go by.
    int p_MudaServico(const std::string& name, bool start);
    void p_Mensagem(const QString& text); // status panel 2
    TPathTray f_Caminhos() const;

    PanelSettings settings_;
    ServiceControl& services_;
    std::vector<std::string> own_arguments_;
    std::function<std::uint64_t()> tick_;
    std::string permission_text_;
    bool ending_ = false;

    bool v_AplicacaoAtiva = false;
    std::uint64_t v_UltimaMsg = 0;
    bool v_Rolagem = true;
    std::map<QString, Sessao> sessions_; // by session name in upper case

    QLabel* panels_[3] = {};
    QWidget* pnLeds_ = nullptr;
    QToolButton* btStart_ = nullptr;
    QToolButton* btStop_ = nullptr;
    QToolButton* btInterrompeTratador_ = nullptr;
    QCheckBox* ckDetalhesJuntos_ = nullptr;
    QAction* mnStart_ = nullptr;
    QAction* mnStop_ = nullptr;
    QAction* mnSobre_ = nullptr;
    QMenu* mnExibirSessoes_ = nullptr;
    QTimer tmAtualizaStatus_;
    QTimer tmCorrigeJanela_;
};

} // namespace qorvex::ui
