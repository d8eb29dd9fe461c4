#include "ui/orbel/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "platform/tick.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/service_texts.h"
#include "shared/status_paths.h"
#include "shared/system_info.h"
#include "shared/text.h"
#include "shared/text_numbers.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/orbel/led.h"
#include "ui/orbel/service_watch.h"
#include "ui/orbel/session_window.h"
#include "ui/orbel/window_settings.h"
#include "ui/panels/panel_actions.h"

namespace qorvex::ui {
namespace {

// Counted from the end of one refresh to the start of the next, because the timer is single-shot.
constexpr int kRefreshMs = 2000;
constexpr int kStartMs = 100;
constexpr int kKeepOnScreenMs = 3000;
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;

QToolButton* speed_button(QWidget* parent, const char* name, const QString& hint,
                          QStyle::StandardPixmap icon) {
    auto* button = named(new QToolButton(parent), name, hint);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

QAction* menu_item(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TfrTratadorPainelControle::TfrTratadorPainelControle(PanelSettings settings,
                                                     ServiceControl& services,
                                                     std::vector<std::string> own_arguments,
                                                     QWidget* parent)
    : QMainWindow(parent), settings_(std::move(settings)), services_(services),
      own_arguments_(std::move(own_arguments)),
      tick_([] { return static_cast<std::uint64_t>(platform::tick32()); }) {
    const QString caption = QStringLiteral("Monitoração do Serviço Tratador");
    setObjectName(QStringLiteral("TfrTratadorPainelControle"));
    setWindowTitle(QString::fromStdString(panel_window_title(
        caption.toStdString(), settings_.agent_service_name, settings_.data_folder)));
    setAccessibleName(caption);
    watch_ = new TServiceWatch(
        services_,
        [this](const ServiceStatus& status, const std::string& thrown) {
            if (!thrown.empty()) {
                p_Atencao(this, QStringLiteral("Exceção verf.status service: ") +
                                    QString::fromStdString(thrown));
            }
            if (acting_ || asked_generation_ != status_generation_) {
                return;
            }
            last_status_ = status;
            status_known_ = true;
            // A start or stop under way shows its own progress; the next refresh shows this.
            if (!acting_ && !ending_) {
                p_MostraServico();
            }
        },
        this);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(841, 392);
    setDockOptions(AnimatedDocks | AllowTabbedDocks | AllowNestedDocks);
    // The dock site is the window itself: sessions dock around an empty centre.
    auto* site = named(new QWidget(this), "pnDockSite");
    site->setMaximumSize(0, 0);
    setCentralWidget(site);

    build_status_strip();
    build_menus();

    v_Rolagem = f_EhSim(f_LerIni(settings_.settings_file, kSecaoJanelas, kChaveRolagem, "Sim"));
    TfrmMsgTratador::p_DefineRolagemAutomatica(v_Rolagem);
    ckDetalhesJuntos_->setChecked(
        f_EhSim(f_LerIni(settings_.settings_file, kSecaoJanelas, kChaveEventosJuntos, "Não")));

    tmAtualizaStatus_.setSingleShot(true);
    tmAtualizaStatus_.setInterval(kRefreshMs);
    connect(&tmAtualizaStatus_, &QTimer::timeout, this, &TfrTratadorPainelControle::p_AtualizaTela);
    tmCorrigeJanela_.setInterval(kKeepOnScreenMs);
    connect(&tmCorrigeJanela_, &QTimer::timeout, this, &TfrTratadorPainelControle::p_CorrigeJanela);
    tmCorrigeJanela_.start();
    QTimer::singleShot(kStartMs, this, &TfrTratadorPainelControle::p_Iniciar);
}

TfrTratadorPainelControle::~TfrTratadorPainelControle() {
    ending_ = true;
    p_GravaJanela();
    // Before the members it answers into: it waits for a query under way.
    delete watch_;
    watch_ = nullptr;
}

void TfrTratadorPainelControle::build_status_strip() {
    auto* strip = new QToolBar(this);
    strip->setObjectName(QStringLiteral("tbStatus"));
    strip->setMovable(false);
    strip->setFloatable(false);
    strip->toggleViewAction()->setVisible(false);
    auto* pnStatus = named(new QWidget(strip), "pnStatus");
    auto* row = new QHBoxLayout(pnStatus);
    row->setContentsMargins(2, 0, 2, 0);

    auto* pnLed = named(new QWidget(pnStatus), "pnLed");
    auto* led_row = new QHBoxLayout(pnLed);
    led_row->setContentsMargins(0, 0, 0, 0);
    auto* rotulo = named(new QLabel(QStringLiteral("Status corrente :"), pnLed),
                         "lbOperacoesRotulos", QStringLiteral("Status corrente :"));
    rotulo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    led_row->addWidget(rotulo);
    pnLeds_ = named(new QWidget(pnLed), "pnLeds");
    auto* leds = new QHBoxLayout(pnLeds_);
    leds->setContentsMargins(0, 0, 0, 0);
    leds->setSpacing(2);
    led_row->addWidget(pnLeds_);
    row->addWidget(pnLed);

    btStart_ = speed_button(pnStatus, "btStart", QStringLiteral("Ativa serviço tratador"),
                            QStyle::SP_MediaPlay);
    btStop_ = speed_button(pnStatus, "btStop", QStringLiteral("Desativa serviço tratador"),
                           QStyle::SP_MediaStop);
    btInterrompeTratador_ =
        speed_button(pnStatus, "btInterrompeTratador",
                     QStringLiteral("Sinaliza Interrompção aplicação para instâncias do Tratador"),
                     QStyle::SP_BrowserStop);
    auto* transferencias =
        named(new QToolButton(pnStatus), "spMostraTransferencias", QStringLiteral("TxRx"));
    transferencias->setText(QStringLiteral("TxRx"));
    transferencias->setAutoRaise(true);
    btStart_->setEnabled(false);
    btStop_->setEnabled(false);
    btInterrompeTratador_->setVisible(false);
    transferencias->setVisible(false);
    ckDetalhesJuntos_ =
        named(new QCheckBox(QStringLiteral("Agrega detalhes das tarefas"), pnStatus),
              "ckDetalhesJuntos", QStringLiteral("Agrega detalhes das tarefas"));
    ckDetalhesJuntos_->setChecked(true);
    auto* info = named(new QToolButton(pnStatus), "pnShowInfo", QStringLiteral("..."));
    info->setText(QStringLiteral("..."));
    info->setAutoRaise(true);
    for (QWidget* w :
         {static_cast<QWidget*>(btStart_), static_cast<QWidget*>(btStop_),
          static_cast<QWidget*>(btInterrompeTratador_), static_cast<QWidget*>(transferencias),
          static_cast<QWidget*>(ckDetalhesJuntos_)}) {
        row->addWidget(w);
    }
    row->addStretch(1);
    row->addWidget(info);
    strip->addWidget(pnStatus);
    addToolBar(Qt::TopToolBarArea, strip);

    connect(btStart_, &QToolButton::clicked, this, &TfrTratadorPainelControle::p_AtivaServico);
    connect(btStop_, &QToolButton::clicked, this, &TfrTratadorPainelControle::p_DesativaServico);
    // Our agent is told to stop through the run-control file, not by a broadcast message.
    connect(btInterrompeTratador_, &QToolButton::clicked, this,
            [this] { p_SolicitaFinalizacao(false); });
    connect(info, &QToolButton::clicked, this, &TfrTratadorPainelControle::p_MostraInfo);
    connect(ckDetalhesJuntos_, &QCheckBox::toggled, this, [this](bool on) {
        for (auto& [key, sessao] : sessions_) {
            // A window whose mode changes reads its pieces again from the first.
            if (sessao.janela) {
                sessao.janela->p_DefineAgregado(on);
            }
        }
    });

    auto* bar = named(new QStatusBar(this), "stStatusGen");
    const int widths[3] = {150, 150, 100};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "stStatusGen_" + std::to_string(i);
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QString::fromStdString(name));
        panels_[i]->setMinimumWidth(widths[i]);
        // A long text is cut at the panel's edge (its whole in the tooltip) rather than pushing
        // the other panels out of the window.
        if (i < 2) {
            panels_[i]->setMaximumWidth(2 * widths[i]);
        }
        bar->addWidget(panels_[i], i == 2 ? 1 : 0);
    }
    setStatusBar(bar);
}

void TfrTratadorPainelControle::build_menus() {
    QMenu* acoes = menuBar()->addMenu(QStringLiteral("&Ações"));
    acoes->setObjectName(QStringLiteral("Arquivo1"));
    // Opening the menu shows what the actions would act on now.
    connect(acoes, &QMenu::aboutToShow, this, [this] {
        // The timer is idle before the first refresh, while a refresh runs and after p_Terminate;
        // opening the menu at such a moment must not start another pass.
        if (tmAtualizaStatus_.isActive()) {
            p_AtualizaTela();
        }
    });
    // Kept as members because each refresh enables or disables these two together with btStart_
    // and btStop_.
    mnStart_ = menu_item(acoes, "mnStart", QStringLiteral("&Ativar serviço (executar)"));
    mnStop_ = menu_item(acoes, "mnStop", QStringLiteral("&Parar serviço (encerrar)"));
    QAction* esconder = menu_item(acoes, "mnEsconderPainel", QStringLiteral("&Esconder Painel"));
    esconder->setVisible(false);
    menu_item(acoes, "mnMostrarTransf", QStringLiteral("Mostrar &Transferências"))
        ->setVisible(false);
    QAction* sair = menu_item(acoes, "mnSair", QStringLiteral("&Fechar Painel ..."));
    connect(mnStart_, &QAction::triggered, this, &TfrTratadorPainelControle::p_AtivaServico);
    connect(mnStop_, &QAction::triggered, this, &TfrTratadorPainelControle::p_DesativaServico);
    connect(esconder, &QAction::triggered, this, &TfrTratadorPainelControle::p_Terminate);
    connect(sair, &QAction::triggered, this, &TfrTratadorPainelControle::p_Terminate);

    QMenu* configuracoes = menuBar()->addMenu(QStringLiteral("&Configurações"));
    configuracoes->setObjectName(QStringLiteral("mnConfiguracoes"));
    connect(menu_item(configuracoes, "mnConfigPainel", QStringLiteral("&Painel...")),
            &QAction::triggered, this, [this] {
                // The dialog gets the address of v_Rolagem, so the new choice is already in the
                // member when it returns true. The scrolling setting belongs to the session window
                // class, and one static call passes it on without a walk over sessions_.
                if (p_ConfiguraPainel(this, settings_, &v_Rolagem, own_arguments_)) {
                    TfrmMsgTratador::p_DefineRolagemAutomatica(v_Rolagem);
                }
            });
    connect(menu_item(configuracoes, "mnConfigTratador", QStringLiteral("Tratador...")),
            &QAction::triggered, this, [this] { p_ChamaConfiguracao(this, settings_); });

    mnExibirSessoes_ = menuBar()->addMenu(QStringLiteral("&Sessões"));
    mnExibirSessoes_->setObjectName(QStringLiteral("mnExibirSessoes"));

    QMenu* sobre = menuBar()->addMenu(QStringLiteral("&?"));
    sobre->setObjectName(QStringLiteral("N3"));
    mnSobre_ = menu_item(sobre, "mnSobre",
                         QStringLiteral("Painel de Monitoração Tratador - Vrs.1.0.0 - 20/06/2001"));
    connect(sobre, &QMenu::aboutToShow, this, [this] {
        // The caption given above is a placeholder; the program's version is put in each time the
        // menu is about to open.
        mnSobre_->setText(QStringLiteral("Tratador Painel de Monitoração (Orbel) - Vrs.") +
                          QString::fromStdString(f_VersaoPrograma()));
    });
}

// Runs once, from the constructor's timer. If p_Terminate came first, the settings are already
// written and their path emptied, so there is nothing left to restore or publish.
void TfrTratadorPainelControle::p_Iniciar() {
    if (ending_) {
        return;
    }
    const WindowPlacement placement =
        read_window_placement(settings_.settings_file, geometry(), windowState());
    // Geometry goes before state, so a window restored as maximised still has its stored rectangle
    // to return to.
    setGeometry(placement.geometry);
    setWindowState(placement.state);
    p_CorrigeJanela();
    const TPathTray paths = f_Caminhos();
    if (f_ArquivoExiste(paths.f_IconePrincipal())) {
        setWindowIcon(QIcon(QString::fromStdString(paths.f_IconePrincipal())));
    }
    // Marks the window as open by storing its native handle; p_GravaJanela later overwrites the
    // same key with kHandleFechado. winId also creates the native window if there is none yet.
    f_GravaIni(settings_.settings_file, kSecaoJanelaLumic, kChaveHandle,
               std::to_string(static_cast<unsigned long long>(winId())));
    p_AtualizaTela();
}

// Called at the start, on every resize and every three seconds. A position of (-40, 100) becomes
// (0, 100); one with no negative coordinate is left alone, so the timer causes no needless moves.
void TfrTratadorPainelControle::p_CorrigeJanela() {
    const QPoint at = pos();
    if (at.x() < 0 || at.y() < 0) {
        move(std::max(at.x(), 0), std::max(at.y(), 0));
    }
}

void TfrTratadorPainelControle::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Dragging the left or top edge changes the position as well as the size, so it is checked
    // here without waiting for the timer.
    p_CorrigeJanela();
}

// Called from both p_Terminate and the destructor; the first call does the writing. Clearing the
// path at the end makes later calls return here, so nothing may need settings_file afterwards.
void TfrTratadorPainelControle::p_GravaJanela() {
    if (settings_.settings_file.empty()) {
        return;
    }
    f_GravaIni(settings_.settings_file, kSecaoJanelaLumic, kChaveHandle, kHandleFechado);
    // normalGeometry is the rectangle of the unmaximised window. Storing geometry() instead would
    // make a maximised window come back at full size even after being restored.
    write_window_placement(settings_.settings_file, {normalGeometry(), windowState()});
    f_GravaIni(settings_.settings_file, kSecaoJanelas, kChaveEventosJuntos,
               f_SimNao(ckDetalhesJuntos_->isChecked()));
    settings_.settings_file.clear(); // written once
}

void TfrTratadorPainelControle::p_RestoreRequest() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
    // A running timer is left alone, since starting it again would put off the refresh already
    // due. An idle one is started, and the refresh follows two seconds later.
    if (!tmAtualizaStatus_.isActive()) {
        tmAtualizaStatus_.start();
    }
}

void TfrTratadorPainelControle::p_Terminate() {
    // Set before close(), because close() leads to closeEvent, which would otherwise call back
    // into this method. It also turns a pending p_Iniciar or p_AtualizaTela into a no-op.
    ending_ = true;
    tmAtualizaStatus_.stop();
    p_GravaJanela();
    close();
    // Ends the event loop explicitly instead of relying on this having been the last open window.
    QApplication::quit();
}

void TfrTratadorPainelControle::closeEvent(QCloseEvent* event) {
    // Closing the window ends Orbel; the settings are saved before the application goes.
    event->accept();
    // Still false when the user closes the window directly; when p_Terminate itself called
    // close(), the saving is already done.
    if (!ending_) {
        p_Terminate();
    }
}

void TfrTratadorPainelControle::p_MostraInfo() {
    const TPathTray paths = f_Caminhos();
    const std::uint64_t now = tick_();
    // Both ticks are made signed before the subtraction, so a last message ahead of the counter
    // shows as a small negative number: 100 now and 300 last give -200, not a huge unsigned value.
    const QString text =
        QStringLiteral("Diretório de monitoração fms:\"") +
        QString::fromStdString(settings_.status_root) + QStringLiteral("\"\nArq.Mon.:\"") +
        QString::fromStdString(paths.f_ArqMonFms()) + QStringLiteral("\"\nUltima Msg=") +
        QString::number(v_UltimaMsg) + QStringLiteral(", GetTickCount=") + QString::number(now) +
        QStringLiteral(", diferença=") +
        QString::number(static_cast<qint64>(now) - static_cast<qint64>(v_UltimaMsg));
    p_MostraMensagem(text, false, QStringLiteral("Informação"), 600, Qt::AlignLeft);
}

// Built from settings_ at each call, so there is no cached copy to keep in step with the folders.
TPathTray TfrTratadorPainelControle::f_Caminhos() const {
    TPathTray paths(settings_.data_folder);
    paths.p_DefineRaiz(settings_.status_root);
    return paths;
}

void TfrTratadorPainelControle::p_Mensagem(const QString& text) {
    p_Painel(2, text);
}

void TfrTratadorPainelControle::p_ErroLeitura(const QString& text) {
    const QString entry = u'(' + text + u')';
    if (!read_errors_.contains(entry)) {
        read_errors_.append(entry);
    }
    p_Mensagem(read_errors_.join(u' '));
}

void TfrTratadorPainelControle::p_Painel(int i, const QString& text, const QString& tip) {
    panels_[i]->setText(text);
    panels_[i]->setToolTip(tip.isEmpty() ? text : tip);
}

} // namespace qorvex::ui
