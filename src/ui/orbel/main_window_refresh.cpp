// The two-second refresh: one pass over the status root's session folders, then the agent's
// service. A folder that cannot be read is named in status panel 2 and the others go on.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "shared/files.h"
#include "shared/ini.h"
#include "shared/service_control.h"
#include "shared/service_texts.h"
#include "shared/status_reading.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"
#include "ui/orbel/led.h"
#include "ui/orbel/main_window.h"
#include "ui/orbel/service_watch.h"
#include "ui/orbel/session_window.h"

namespace qorvex::ui {
namespace {

namespace fs = std::filesystem;

// The session folders in name order, so lamps and windows keep their places. `denied` tells a
// root this user may not list from one that is missing or broken.
std::vector<std::string> session_folders(const std::string& root, bool& denied) {
    std::vector<std::string> folders;
    std::error_code error;
    fs::directory_iterator it(root, error);
    if (error) {
        denied = error == std::errc::permission_denied;
        throw std::runtime_error("Não conseguiu ler " + root + ": " +
                                 (denied ? std::string("sem permissão") : error.message()));
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code ignored;
        if (entry.is_directory(ignored) && to_upper(entry.path().extension().string()) == ".TTY") {
            folders.push_back(entry.path().string());
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

void TfrTratadorPainelControle::p_AtualizaTela() {
    if (ending_) {
        return;
    }
    tmAtualizaStatus_.stop();
    v_AplicacaoAtiva = false;
    panels_[2]->clear();
    panels_[2]->setToolTip({});
    read_errors_.clear();

    const TPathTray paths = f_Caminhos();
    const AgentLiveness liveness = read_agent_liveness(paths.f_ArqMonFms(), tick_());
    v_UltimaMsg = liveness.last_tick;
    const bool alive = liveness.alive;
    v_AplicacaoAtiva = alive;
    alive_ = alive;
    bool denied = liveness.outcome == StatusReadOutcome::denied;
    if (!liveness.error.empty()) {
        p_ErroLeitura(text(liveness.error));
    }

    std::vector<std::string> folders;
    try {
        folders = session_folders(settings_.status_root, denied);
    } catch (const std::exception& error) {
        p_ErroLeitura(text(error.what()));
    }
    // Not allowed to look is not the same as nothing to see: the agent may well be running.
    blind_ = denied && !alive;
    p_Painel(1, alive    ? QStringLiteral("Aplic.Ativ.")
                : blind_ ? QStringLiteral("sem permissão")
                         : QStringLiteral("..."));
    for (const std::string& folder : folders) {
        try {
            p_AtualizaPasta(folder, alive);
        } catch (const std::exception& error) {
            p_ErroLeitura(text(error.what()));
        }
    }
    folder_message_ = panels_[2]->text();

    p_MostraServico();
    if (watch_->ask(settings_.agent_service_name)) {
        asked_generation_ = status_generation_;
    }
    p_AcompanhaPedido(alive);
    tmAtualizaStatus_.start();
}

void TfrTratadorPainelControle::p_MostraServico() {
    const bool alive = alive_;
    const int state = status_known_ ? last_status_.state : kServiceManagerUnavailable;
    if (!status_known_) {
        p_Painel(0, QStringLiteral("Consultando o serviço..."));
    } else if (state == kServiceManagerUnavailable) {
        p_Painel(0, QString::fromUtf8(kNoServiceManager),
                 text(no_service_manager_text(last_status_.error)));
    } else {
        p_Painel(0, text(service_panel_text(settings_.agent_service_name, state, alive)));
    }
    // Until the manager answers, and while the status root is hidden from this user, there is
    // nothing to start: the agent may be running.
    const bool may_start = status_known_ && !blind_ && start_allowed(state, alive);
    const bool may_stop = stop_allowed(state, alive);
    mnStart_->setEnabled(may_start);
    btStart_->setEnabled(may_start);
    mnStop_->setEnabled(may_stop);
    btStop_->setEnabled(may_stop);
    // A folder that could not be read keeps its message; the service's would hide it.
    if (folder_message_.isEmpty() && status_known_) {
        p_Mensagem(text(service_message_text(state, alive)));
    }
}

bool TfrTratadorPainelControle::f_ConsultaEmCurso() const {
    return watch_->busy();
}

void TfrTratadorPainelControle::p_AtualizaPasta(const std::string& folder, bool alive) {
    const std::string stem = fs::path(folder).stem().string();
    const QString name = text(stem);
    const QString key = name.toUpper();
    const std::string status_file = folder + "/" + kArqStatus;
    const StatusIni read = read_status_ini(status_file);
    if (!read.error.empty()) {
        throw std::runtime_error(read.error);
    }
    const IniDocument& status = read.document;
    if (read.outcome == StatusReadOutcome::read && !status.has_section(kSecaoStatus)) {
        throw std::runtime_error(status_file + " sem a seção [" + kSecaoStatus + "]");
    }
    bool enabled = to_upper(status.read(kSecaoStatus, kChaveStatusAtivo, "SIM")) == "SIM";
    const QString caption = text(status.read(kSecaoStatus, kChaveStatusCaption, stem));

    auto found = sessions_.find(key);
    if (found == sessions_.end() && f_NomeDeOutraJanela(name)) {
        p_Mensagem(QStringLiteral("Nao permitido Form de sessão com este nome! (") + name + u')');
        enabled = false;
    }
    if (found != sessions_.end() && !enabled) {
        p_RemoveSessao(key);
        return;
    }
    if (!enabled) {
        return;
    }
    Sessao& sessao = found != sessions_.end() ? found->second : p_CriaSessao(name, caption, folder);
    if (!sessao.janela) {
        p_RemoveSessao(key);
        return;
    }
    sessao.janela->p_DefineCaption(caption);
    sessao.led->setToolTip(caption);
    sessao.item->setText(caption);
    if (!alive) {
        sessao.janela->p_SessaoInativa(*sessao.led, text(folder));
        return;
    }
    const std::string signal = status.read(kSecaoStatus, kChaveStatusSinalizacao, "0");
    const auto number = parse_int64(signal);
    if (!number) {
        throw std::runtime_error("\"" + signal + "\" não é um número válido em " + status_file);
    }
    sessao.janela->p_AtualizaSessao(static_cast<int>(*number), *sessao.led, text(status_file),
                                    text(folder));
}

TfrTratadorPainelControle::Sessao&
TfrTratadorPainelControle::p_CriaSessao(const QString& name, const QString& caption,
                                        const std::string& folder) {
    Sessao sessao;
    auto* janela = new TfrmMsgTratador(name, this);
    sessao.janela = janela;
    janela->p_DefineAgregado(ckDetalhesJuntos_->isChecked());
    janela->p_DefineCaption(caption);
    janela->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    const std::string icon = folder + "/" + kArqIcone;
    if (f_ArquivoExiste(icon)) {
        janela->setWindowIcon(QIcon(text(icon)));
    }
    connect(janela, &TfrmMsgTratador::erroLeitura, this,
            [this](const QString& error) { p_ErroLeitura(error); });
    connect(janela, &TfrmMsgTratador::atividade, this, [this] { v_UltimaMsg = tick_(); });

    sessao.led = new TLed(name, pnLeds_);
    sessao.led->setToolTip(caption);
    pnLeds_->layout()->addWidget(sessao.led);

    sessao.item = mnExibirSessoes_->addAction(caption);
    sessao.item->setObjectName(QStringLiteral("mi_") + name);
    connect(sessao.item, &QAction::triggered, janela, [janela] {
        janela->show();
        janela->raise();
    });

    // A new session joins the docked ones as one more tab; floating ones stay where they are.
    TfrmMsgTratador* docked = nullptr;
    for (const auto& [other, rest] : sessions_) {
        if (rest.janela && !rest.janela->isFloating()) {
            docked = rest.janela;
            break;
        }
    }
    addDockWidget(Qt::TopDockWidgetArea, janela);
    if (docked != nullptr) {
        tabifyDockWidget(docked, janela);
    }
    janela->show();
    return sessions_.emplace(name.toUpper(), sessao).first->second;
}

void TfrTratadorPainelControle::p_RemoveSessao(const QString& key) {
    const auto found = sessions_.find(key);
    if (found == sessions_.end()) {
        return;
    }
    // Copied and erased first, so that anything run by the deletions below no longer finds the
    // session in the map.
    Sessao sessao = found->second;
    sessions_.erase(found);
    // Deleting the lamp and the action also takes them out of the layout and the menu. The window
    // is tested first, as it may already be gone.
    delete sessao.led;
    delete sessao.item;
    if (sessao.janela) {
        removeDockWidget(sessao.janela);
        delete sessao.janela.data();
    }
}

bool TfrTratadorPainelControle::f_NomeDeOutraJanela(const QString& name) const {
    // A session named like one of Orbel's own windows would be taken for it.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // Case is ignored, as it is in the session keys: a folder "tfrtratadorpainelcontrole.TTY"
        // is refused because the main window bears that object name.
        if (window->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace qorvex::ui
