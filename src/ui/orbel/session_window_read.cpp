// The session window's refresh: the status, the lamp and the event lines of the new pieces.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/tick.h"
#include "shared/ini.h"
#include "shared/piece_line.h"
#include "shared/status_paths.h"
#include "shared/status_reading.h"
#include "shared/text.h"
#include "shared/text_escape.h"
#include "shared/utf8.h"
#include "ui/common/named.h"
#include "ui/orbel/event_rows_model.h"
#include "ui/orbel/led.h"
#include "ui/orbel/session_widgets.h"
#include "ui/orbel/session_window.h"

namespace qorvex::ui {

namespace {

const QString kAguardando = QStringLiteral("Aguardando...");
const QString kInativa = QStringLiteral("Inativa!");
const QString kAtiva = QStringLiteral("Ativa");
// Milliseconds a read may go on before p_AtualizaSessao shows what it has and lets the event loop
// run.
constexpr std::uint64_t kIntervaloPintura = 200;

QString sem_controles(std::string_view texto) {
    return QString::fromUtf8(f_TrocaControles(texto, "|"));
}

QColor cor_da_sinalizacao(int sinalizacao) {
    switch (sinalizacao) {
    case kSinalizacaoOcioso:
        return Qt::green;
    case kSinalizacaoPreparando:
        return Qt::yellow;
    case kSinalizacaoProcessando:
        return Qt::red;
    default:
        return Qt::blue;
    }
}

// Text the agent can have written: UTF-8 without control characters other than the line ends.
bool conteudo_valido(std::string_view conteudo) {
    // The cast matters where char is signed: the bytes of "ú" (0xC3 0xBA) would otherwise be
    // negative, count as below 32 and fail valid text. A tab (9) is refused.
    for (const char c : conteudo) {
        if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') {
            return false;
        }
    }
    return is_valid_utf8(conteudo);
}

QString nome_de_controle(const char* prefixo, const QString& tarefa, quint32 numero) {
    return QLatin1String(prefixo) + QString::fromStdString(f_NomeValido(tarefa.toStdString())) +
           QString::number(numero);
}

} // namespace

void TfrmMsgTratador::p_AtualizaSessao(int sinalizacao, TLed& led, const QString& statusFile,
                                       const QString& sessionFolder) {
    if (v_Atualizando) {
        return;
    }
    v_Atualizando = true;
    emit atividade();

    if (!v_Agregado) {
        lvTarefas->setColumnHidden(kColTarefa, true);
    } else if (lvTarefas->isColumnHidden(kColTarefa) || lvTarefas->columnWidth(kColTarefa) == 0) {
        lvTarefas->setColumnHidden(kColTarefa, false);
        lvTarefas->setColumnWidth(kColTarefa, 140);
    }

    const QColor cor = cor_da_sinalizacao(sinalizacao);
    led.p_Cores(cor, cor);
    led.setToolTip(windowTitle());
    v_UltimoStatus = QString::number(sinalizacao);
    stStatus->setText(QString::fromStdString(
        cut_display_line(read_status_ini(statusFile.toStdString())
                             .document.read(kSecaoStatus, kChaveStatusBar, ""))));

    if (!p_LePecas(sessionFolder)) {
        return;
    }
    for (int r = 0; r < v_Atividades->f_Linhas(); ++r) {
        if (v_Atividades->f_Celula(r, kColAtividadeStatus) == kAguardando) {
            v_Atividades->p_DefineCelula(r, kColAtividadeStatus, kInativa);
        }
    }
    v_Atualizando = false;
}

bool TfrmMsgTratador::p_LePecas(const QString& sessionFolder) {
    const std::string pasta = sessionFolder.toStdString();
    if (v_Leitor.f_Recomecar(pasta)) {
        p_PreparaReleitura();
    }
    const QPointer<TfrmMsgTratador> viva(this);
    std::uint64_t pintura = platform::tick_ms();
    for (;;) {
        std::string conteudo;
        std::string erro;
        const TLeitorPecas::Resultado lida = v_Leitor.f_ProximaPeca(pasta, conteudo, erro);
        if (lida == TLeitorPecas::Resultado::fim) {
            break;
        }
        if (lida == TLeitorPecas::Resultado::erro) {
            emit erroLeitura(QString::fromStdString(erro));
            break;
        }
        if (!conteudo_valido(conteudo)) {
            // Shown all the same, control characters as "|": the operator sees what arrived.
            emit erroLeitura(sessionFolder + QLatin1Char('/') +
                             QString::number(v_Leitor.f_ParteTratada()) +
                             QLatin1String(kExtensaoPeca) + tr(": conteúdo inválido"));
        }
        p_ProcessaPeca(conteudo);
        // Showing and painting after every piece would cost more than reading a long log; a few
        // times a second keeps the window alive while it loads.
        if (platform::tick_ms() - pintura >= kIntervaloPintura) {
            p_MostraLido();
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (viva.isNull()) {
                return false;
            }
            pintura = platform::tick_ms();
        }
    }
    p_MostraLido();
    p_RemovePaginasSemLinhas();
    return true;
}

void TfrmMsgTratador::p_Reinicia() {
    // Clears nothing on screen: the old events stay until the next p_AtualizaSessao reaches
    // p_PreparaReleitura.
    v_Leitor.p_Reinicia();
}

void TfrmMsgTratador::p_SessaoInativa(TLed& led, const QString& sessionFolder) {
    led.p_Cores(Qt::black, Qt::black);
    led.setToolTip(windowTitle());
    stStatus->setText(QStringLiteral("?"));
    if (sessionFolder.isEmpty() || v_Atualizando) {
        return;
    }
    v_Atualizando = true;
    lbCaptionAux->setText(windowTitle() + tr(" - último estado conhecido"));
    if (p_LePecas(sessionFolder)) {
        v_Atualizando = false;
    }
}

void TfrmMsgTratador::p_DefineAgregado(bool agregado) {
    if (agregado != v_Agregado) {
        // The mode decides whether a task's message goes to the details list or to its page, so
        // events already sorted must be read again. An unchanged value costs nothing.
        v_Agregado = agregado;
        p_Reinicia();
    }
}

// Pages and task rows are kept and marked, not deleted: tag 0 and "Aguardando..." stand until a
// line of the task sets 1 and "Ativa". A page still at 0 after the read goes in
// p_RemovePaginasSemLinhas. The row numbers in v_LinhaAtividade stay right because no row of
// v_Atividades is removed.
void TfrmMsgTratador::p_PreparaReleitura() {
    v_Detalhes->p_Limpa();
    for (Pagina& pagina : v_Paginas) {
        pagina.ts->setProperty("tag", 0);
        pagina.st->clear();
        pagina.mm->clear();
        pagina.pendente.clear();
    }
    for (int r = 0; r < v_Atividades->f_Linhas(); ++r) {
        v_Atividades->p_DefineCelula(r, kColAtividadeStatus, kAguardando);
    }
    // The row or page text that a loose line could continue is gone, and -1 keeps p_MostraLido
    // from scrolling to a row that no longer exists.
    v_Continuacao = Continuacao::nenhuma;
    v_UltimoIndLinhaEvento = -1;
}

void TfrmMsgTratador::p_ProcessaPeca(std::string_view conteudo) {
    while (!conteudo.empty()) {
        const std::size_t fim = conteudo.find('\n');
        std::string_view linha = conteudo.substr(0, fim);
        conteudo = fim == std::string_view::npos ? std::string_view{} : conteudo.substr(fim + 1);
        if (linha.ends_with('\r')) {
            linha.remove_suffix(1);
        }
        if (linha.size() > kDisplayLineLimit) {
            // Kept whole, one line of megabytes costs seconds at every repaint of the list.
            p_ProcessaLinha(cut_display_line(linha));
            continue;
        }
        p_ProcessaLinha(linha);
    }
}

void TfrmMsgTratador::p_ProcessaLinha(std::string_view texto) {
    const LinhaEvento linha = f_AnalisaLinha(texto);
    if (!linha.estruturada) {
        p_Continua(sem_controles(texto));
        return;
    }
    const QString horario = QString::fromUtf8(linha.data);
    const QString tarefa = QString::fromUtf8(linha.tarefa);
    const QString mensagem = sem_controles(linha.mensagem);
    if (linha.progresso) {
        // Progress changes the status bars only: the lists keep the events.
        texto.remove_suffix(kTamanhoMarcaProgresso);
        stStatusTab->setText(sem_controles(texto));
        if (!tarefa.isEmpty() && !v_Agregado) {
            // f_Pagina also creates the page or sets its tag to 1, so a task known by progress
            // alone keeps a page though it gets no row in v_Atividades.
            Pagina& pagina = f_Pagina(tarefa);
            pagina.st->setText(horario + QStringLiteral(" : ") + mensagem);
        }
        // A loose line after progress has no message to join and becomes a row of its own in
        // p_Continua.
        v_Continuacao = Continuacao::nenhuma;
        return;
    }
    // A line without a task goes to the details list in both modes. One with a task goes there
    // when aggregated, otherwise to its page, and in both cases updates its row in v_Atividades.
    if (tarefa.isEmpty() || v_Agregado) {
        v_UltimoIndLinhaEvento = v_Detalhes->f_Adiciona({horario, tarefa, mensagem});
        v_Continuacao = Continuacao::detalhes;
    }
    if (!tarefa.isEmpty()) {
        p_LinhaDeTarefa(tarefa, horario, mensagem);
    }
}

void TfrmMsgTratador::p_LinhaDeTarefa(const QString& tarefa, const QString& horario,
                                      const QString& mensagem) {
    auto achou = v_LinhaAtividade.constFind(tarefa);
    int r = 0;
    // One row per task: the first line adds it, later ones overwrite its event and time, which
    // leaves the last event showing.
    if (achou == v_LinhaAtividade.constEnd()) {
        r = v_Atividades->f_Adiciona({tarefa});
        v_LinhaAtividade.insert(tarefa, r);
    } else {
        r = *achou;
    }
    v_Atividades->p_DefineCelula(r, kColAtividadeStatus, kAtiva);
    v_Atividades->p_DefineCelula(r, kColAtividadeEvento, mensagem);
    v_Atividades->p_DefineCelula(r, kColAtividadeHorario, horario);
    // When aggregated, v_Continuacao keeps the value detalhes that p_ProcessaLinha set just
    // before.
    if (!v_Agregado) {
        Pagina& pagina = f_Pagina(tarefa);
        pagina.pendente += horario + QStringLiteral(" : ") + mensagem + QLatin1Char('\n');
        v_Continuacao = Continuacao::pagina;
        v_TarefaContinuada = tarefa;
    }
}

// A message that held a line break goes on in a line without date and task. It belongs where
// the message it continues went: the "Detalhes" row or the task's page.
void TfrmMsgTratador::p_Continua(const QString& texto) {
    if (v_Continuacao == Continuacao::pagina) {
        auto pagina = v_Paginas.find(v_TarefaContinuada);
        if (pagina != v_Paginas.end()) {
            pagina->pendente += texto + QLatin1Char('\n');
            return;
        }
    }
    if (v_Continuacao == Continuacao::detalhes && v_Detalhes->f_Linhas() > 0) {
        const int r = v_Detalhes->f_Linhas() - 1;
        const QString celula = v_Detalhes->f_Celula(r, kColDescricao);
        // Continuations join one row; endless ones must not make it endless.
        if (static_cast<std::size_t>(celula.size()) < kDisplayLineLimit) {
            v_Detalhes->p_DefineCelula(r, kColDescricao, celula + QLatin1Char('|') + texto);
        }
        v_UltimoIndLinhaEvento = r;
        return;
    }
    // Nothing to continue: kept as a row of its own rather than dropped.
    v_UltimoIndLinhaEvento = v_Detalhes->f_Adiciona({QString(), QString(), texto});
    v_Continuacao = Continuacao::detalhes;
}

// Finds or creates the task's page and sets tag 1, which saves it from p_RemovePaginasSemLinhas.
// The reference points into v_Paginas: use it before another page is inserted or erased.
TfrmMsgTratador::Pagina& TfrmMsgTratador::f_Pagina(const QString& tarefa) {
    auto achou = v_Paginas.find(tarefa);
    if (achou != v_Paginas.end()) {
        achou->ts->setProperty("tag", 1);
        return *achou;
    }
    Pagina pagina;
    const quint32 numero =
        QRandomGenerator::global()->bounded(std::max<quint32>(1, platform::tick32()));
    pagina.ts = new QWidget(pcTarefas);
    pagina.ts->setObjectName(nome_de_controle("ts", tarefa, numero));
    pagina.ts->setAccessibleName(tarefa);
    pagina.ts->setProperty("tag", 1);
    auto* coluna = new QVBoxLayout(pagina.ts);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    pagina.mm = new QPlainTextEdit(pagina.ts);
    pagina.mm->setObjectName(nome_de_controle("mm", tarefa, numero));
    pagina.mm->setAccessibleName(tarefa);
    pagina.mm->setReadOnly(true);
    pagina.mm->setLineWrapMode(QPlainTextEdit::NoWrap);
    pagina.mm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pagina.mm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QString nome_status = nome_de_controle("st", tarefa, numero);
    pagina.st = status_line(nome_status.toLatin1().constData(), pagina.ts);
    coluna->addWidget(pagina.mm, 1);
    coluna->addWidget(pagina.st);
    // "&" would become a keyboard accelerator in the tab; the task itself is kept as the tab's
    // data, which f_IndTsTarefa compares.
    QString legenda = tarefa;
    legenda.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const int indice = pcTarefas->addTab(pagina.ts, legenda);
    pcTarefas->tabBar()->setTabData(indice, tarefa);
    pcTarefas->setTabVisible(indice, false);
    return *v_Paginas.insert(tarefa, pagina);
}

void TfrmMsgTratador::p_MostraLido() {
    v_Detalhes->p_Publica();
    v_Atividades->p_Publica();
    for (Pagina& pagina : v_Paginas) {
        if (!pagina.pendente.isEmpty()) {
            // appendPlainText starts a new paragraph itself, so the last "\n" is cut: "a\nb\n" is
            // added as two lines, without an empty third.
            pagina.pendente.chop(1);
            pagina.mm->appendPlainText(pagina.pendente);
            pagina.pendente.clear();
        }
    }
    if (f_RolagemAutomatica() && pcTarefas->currentWidget() == tsTarefa &&
        v_UltimoIndLinhaEvento >= 0 && v_UltimoIndLinhaEvento < v_Detalhes->rowCount()) {
        lvTarefas->scrollTo(v_Detalhes->index(v_UltimoIndLinhaEvento, 0));
    }
}

void TfrmMsgTratador::p_RemovePaginasSemLinhas() {
    for (auto pagina = v_Paginas.begin(); pagina != v_Paginas.end();) {
        if (pagina->ts->property("tag").toInt() != 0) {
            ++pagina;
            continue;
        }
        // removeTab takes the page out of the tab widget but does not delete it. Deleting ts also
        // deletes mm and st, its children.
        pcTarefas->removeTab(pcTarefas->indexOf(pagina->ts));
        delete pagina->ts;
        pagina = v_Paginas.erase(pagina);
    }
}

} // namespace qorvex::ui
