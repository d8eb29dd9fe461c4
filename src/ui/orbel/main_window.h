#pragma once

// TfrTratadorPainelControle: Orbel's main window. Every two seconds it reads the status root the
// agent publishes into, keeps one docked session window and one lamp per enabled session, tells
// whether the agent is alive and in which state its service is, and starts or stops the agent's
// service and the service monitor (or, for an agent running as an application, asks it to stop
// through the run-control file).

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shared/service_actions.h"
#include "shared/service_control.h"
#include "shared/status_paths.h"
#include "ui/panels/panel_settings.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace qorvex::ui {

class TLed;
class TServiceWatch;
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
    // A state query of the refresh is under way (its answer updates the panels when it comes).
    bool f_ConsultaEmCurso() const;

    // After a stop request through the run-control file: the agent polls it every 5 s and is
    // seen gone 15 s after its last signal; what the refreshes allow beyond that.
    static constexpr std::uint64_t kPrazoEncerramentoMs = 30000;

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
    // The refresh's follow-up of a stop request: done when the agent is gone, a warning with
    // what Orbel knows of the reason when it is still alive after the limit.
    void p_AcompanhaPedido(bool alive);
    // The agent signals into the run-control file this window writes its requests to.
    bool f_AgenteUsaArquivoDeControle();
    // Panels 0, the buttons and (unless the folders left a message) panel 2 from the last state
    // the service manager gave.
    void p_MostraServico();

    // One session folder of the refresh; throws what it could not read.
    void p_AtualizaPasta(const std::string& folder, bool alive);
    void p_RemoveSessao(const QString& key);
    Sessao& p_CriaSessao(const QString& name, const QString& caption, const std::string& folder);
    bool f_NomeDeOutraJanela(const QString& name) const;

    // The shared start and stop sequence with this window's dialogs, beeps and panel.
    ServiceActions f_Acoes();
    void p_Mensagem(const QString& text); // status panel 2
    // A read error of this refresh: added to the others in panel 2, where they stay until a
    // refresh meets none.
    void p_ErroLeitura(const QString& text);
    void p_Painel(int i, const QString& text, const QString& tip = {});
    TPathTray f_Caminhos() const;

    PanelSettings settings_;
    ServiceControl& services_;
    std::vector<std::string> own_arguments_;
    std::function<std::uint64_t()> tick_;
    bool ending_ = false;
    bool acting_ = false; // a start or stop in progress owns the panels

    TServiceWatch* watch_ = nullptr;
    ServiceStatus last_status_;
    bool status_known_ = false;
    // Each state the window learns on its own thread counts one up; an answer to a query asked
    // before the latest of those is older than what the window shows, and dropped.
    std::uint64_t status_generation_ = 0;
    std::uint64_t asked_generation_ = 0;
    bool blind_ = false;     // the status root or its monitoring file may not be read
    bool alive_ = false;     // by the last refresh
    QString folder_message_; // what the last refresh's folders left in panel 2
    QStringList read_errors_;
    struct PedidoEncerramento {
        bool pendente = false;
        std::uint64_t prazo = 0;
    } pedido_;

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
