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

#include "shared/activity_liveness.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/service_control.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"
#include "ui/orbel/led.h"
#include "ui/orbel/main_window.h"
#include "ui/orbel/service_texts.h"
#include "ui/orbel/session_window.h"

namespace qorvex::ui {
namespace {

namespace fs = std::filesystem;

// The session folders in name order, so lamps and windows keep their places.
std::vector<std::string> session_folders(const std::string& root) {
    std::vector<std::string> folders;
    std::error_code error;
    // Opened with an error code so that the failure can be thrown again with the path in its text.
    // p_AtualizaTela catches it, and an error while stepping through the entries too.
    fs::directory_iterator it(root, error);
    if (error) {
        throw std::runtime_error("Não conseguiu ler " + root + ": " + error.message());
    }
    for (const fs::directory_entry& entry : it) {
        // An entry whose type cannot be read counts as no directory and is skipped. The extension
        // is compared in upper case, so "a.tty" and "A.TTY" both match.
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
    // Stopped here and started as the last step, so a refresh called from the menu also sets the
    // next one two seconds after its own end. Errors from the folders are caught below, which
    // keeps them from skipping that restart.
    tmAtualizaStatus_.stop();
    v_AplicacaoAtiva = false;
    panels_[2]->clear();
    panels_[0]->clear();

    const TPathTray paths = f_Caminhos();
    const std::string stored = f_LerIni(paths.f_ArqMonFms(), kSecaoMonitor, kChaveMonitorTick, "0");
    const std::uint64_t now = tick_();
    // Text that is no number and negative values both become 0. So does a tick ahead of the
    // counter, as one stored before a system restart can be: 9000 stored with 5000 now gives 0.
    const std::int64_t value = std::max<std::int64_t>(parse_int64(stored).value_or(0), 0);
    v_UltimaMsg = static_cast<std::uint64_t>(value) > now ? 0 : static_cast<std::uint64_t>(value);
    // Judged from the stored text, not from v_UltimaMsg, where unreadable, negative and future
    // ticks have already become the same 0.
    const bool alive = monitor_sees_agent_alive(stored, now);
    v_AplicacaoAtiva = alive;
    panels_[1]->setText(alive ? QStringLiteral("Aplic.Ativ.") : QStringLiteral("..."));

    std::vector<std::string> folders;
    // If the root cannot be read, the list stays empty: existing sessions are left as they are and
    // the service is still queried.
    try {
        folders = session_folders(settings_.status_root);
    } catch (const std::exception& error) {
        p_Mensagem(u'(' + text(error.what()) + u')');
    }
    for (const std::string& folder : folders) {
        // When several folders fail, the message of the last one stays in the panel.
        try {
            p_AtualizaPasta(folder, alive);
        } catch (const std::exception& error) {
            p_Mensagem(u'(' + text(error.what()) + u')');
        }
    }

    const ServiceStatus status = f_EstadoServico(settings_.agent_service_name);
    panels_[0]->setText(
        text(service_panel_text(settings_.agent_service_name, status.state, alive, status.error)));
    const bool may_start = start_allowed(status.state, alive);
    const bool may_stop = stop_allowed(status.state, alive);
    mnStart_->setEnabled(may_start);
    btStart_->setEnabled(may_start);
    mnStop_->setEnabled(may_stop);
    btStop_->setEnabled(may_stop);
    // A folder that could not be read keeps its message; the service's would hide it.
    if (panels_[2]->text().isEmpty()) {
        if (const std::string message = service_message_text(status.state, alive);
            !message.empty()) {
            p_Mensagem(text(message));
        }
    }
    tmAtualizaStatus_.start();
}

// Brings one session in line with its folder: creates, updates or removes it. The folder's stem is
// the name, and its upper-case form the key, so "Abc.TTY" gives the name "Abc" under "ABC".
void TfrTratadorPainelControle::p_AtualizaPasta(const std::string& folder, bool alive) {
    const std::string stem = fs::path(folder).stem().string();
    const QString name = text(stem);
    const QString key = name.toUpper();
    const std::string status_file = folder + "/" + kArqStatus;
    const IniDocument status = ini_snapshot(status_file);
    // A file that exists without its section is an error, because the defaults below would
    // otherwise enable the session under its folder's name. A missing file is let through.
    if (f_ArquivoExiste(status_file) && !status.has_section(kSecaoStatus)) {
        throw std::runtime_error(status_file + " sem a seção [" + kSecaoStatus + "]");
    }
    bool enabled = to_upper(status.read(kSecaoStatus, kChaveStatusAtivo, "SIM")) == "SIM";
    const QString caption = text(status.read(kSecaoStatus, kChaveStatusCaption, stem));

    auto found = sessions_.find(key);
    // Tested just for names not yet in sessions_. Clearing enabled makes the method return below
    // before a window, lamp or menu item is created.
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
    // The QPointer is null once the window has been deleted elsewhere. The lamp, menu item and
    // entry are cleared away now, and the next refresh can create the session anew.
    if (!sessao.janela) {
        p_RemoveSessao(key);
        return;
    }
    sessao.janela->p_DefineCaption(caption);
    sessao.led->setToolTip(caption);
    sessao.item->setText(caption);
    // Without a live agent the signal is not even parsed, so a bad number there raises no error.
    if (!alive) {
        sessao.janela->p_SessaoInativa(*sessao.led);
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
    // DockWidgetClosable is left out, so the dock offers no close button.
    janela->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    const std::string icon = folder + "/" + kArqIcone;
    if (f_ArquivoExiste(icon)) {
        janela->setWindowIcon(QIcon(text(icon)));
    }
    connect(janela, &TfrmMsgTratador::erroLeitura, this,
            [this](const QString& error) { p_Mensagem(u'(' + error + u')'); });
    // Moves the last-message tick forward between refreshes; the next p_AtualizaTela sets it again
    // from the monitor file.
    connect(janela, &TfrmMsgTratador::atividade, this, [this] { v_UltimaMsg = tick_(); });

    sessao.led = new TLed(name, pnLeds_);
    sessao.led->setToolTip(caption);
    pnLeds_->layout()->addWidget(sessao.led);

    sessao.item = mnExibirSessoes_->addAction(caption);
    sessao.item->setObjectName(QStringLiteral("mi_") + name);
    // The window is also the connection's context, so Qt drops the connection when the window is
    // deleted and the captured pointer is not used after that.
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
    // The entry is a copy of three pointers. References into a std::map survive later insertions,
    // so the caller may keep this one until the session is removed.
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
