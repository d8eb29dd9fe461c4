#pragma once

// One session's window in Orbel: turns the session's published event pieces into a list of tasks
// with their last event, a details list of every event and, unless the main window aggregates, one
// text page per task. It also shows the session's status text and drives the session's lamp.

#include <QDockWidget>
#include <QHash>
#include <QString>
#include <string_view>

#include "shared/piece_reader.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;

namespace qorvex::ui {

class EventRowsModel;
class TLed;

class TfrmMsgTratador : public QDockWidget {
    Q_OBJECT
public:
    // objectName = session name, tag 1.
    TfrmMsgTratador(const QString& sessionName, QWidget* parent);
    ~TfrmMsgTratador() override;

    // Orbel's refresh for an enabled session of a living agent. Reads only the pieces published
    // since the last call; during a long read it lets timers and repaints run a few times a second
    // (not user input), and a call that arrives meanwhile returns at once.
    void p_AtualizaSessao(int sinalizacao, TLed& led, const QString& statusFile,
                          const QString& sessionFolder);
    // The next update re-reads every piece.
    void p_Reinicia();
    // Agent not alive: lamp black, status bar "?". The pieces the agent left are read all the
    // same (a window opened after the agent died would stay empty), and the caption strip says
    // that this is the last state known.
    void p_SessaoInativa(TLed& led, const QString& sessionFolder = {});
    // Window title, caption strip and the lamp's hint text source.
    void p_DefineCaption(const QString& caption);
    // The main form's "Agrega detalhes das tarefas"; a change re-reads every piece.
    void p_DefineAgregado(bool agregado);
    bool f_IndTsTarefa(const QString& task, int& index) const;

    // Process-wide auto-scroll option.
    static void p_DefineRolagemAutomatica(bool on);
    static bool f_RolagemAutomatica();

signals:
    // The main form's last-activity value := now.
    void atividade();
    // The main form shows "(" + text + ")" in status panel 2.
    void erroLeitura(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pagina {
        QWidget* ts = nullptr;
        QPlainTextEdit* mm = nullptr;
        QLabel* st = nullptr;
        QString pendente; // memo lines of the piece being read
    };
    // Where a line that is not structured continues the message before it.
    enum class Continuacao { nenhuma, detalhes, pagina };

    void p_MontaFaixa();
    void p_MontaListas(QWidget* area);
    void p_CoresFaixa();
    void p_ClicouAtividade(const QModelIndex& index);

    void p_PreparaReleitura();
    void p_ProcessaPeca(std::string_view conteudo);
    void p_ProcessaLinha(std::string_view linha);
    void p_LinhaDeTarefa(const QString& tarefa, const QString& horario, const QString& mensagem);
    void p_Continua(const QString& texto);
    Pagina& f_Pagina(const QString& tarefa);
    // What was read reaches the views: new rows, memo lines, auto-scroll.
    void p_MostraLido();
    void p_RemovePaginasSemLinhas();

    void p_Copiar();
    void p_SelecionarTudo();

    QFrame* pnCaptionAux = nullptr;
    QLabel* lbCaptionAux = nullptr;
    QToolButton* btUndock = nullptr;
    QLabel* stStatus = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTableView* lvAtividades = nullptr;
    QTabWidget* pcTarefas = nullptr;
    QWidget* tsTarefa = nullptr;
    QTableView* lvTarefas = nullptr;
    QLabel* stStatusTab = nullptr;
    QMenu* mnPopupMenu = nullptr;
    QAction* miCopiar = nullptr;
    QAction* miSelecTudo = nullptr;
    EventRowsModel* v_Atividades = nullptr;
    EventRowsModel* v_Detalhes = nullptr;

    TLeitorPecas v_Leitor;
    QHash<QString, int> v_LinhaAtividade; // task -> row of lvAtividades
    QHash<QString, Pagina> v_Paginas;     // task -> its page
    Continuacao v_Continuacao = Continuacao::nenhuma;
    QString v_TarefaContinuada;
    int v_UltimoIndLinhaEvento = -1; // last row of lvTarefas a line touched
    QString v_UltimoStatus;
    bool v_Agregado = false;
    bool v_Atualizando = false;
    // Reads the pieces published since the last call; false when the window went meanwhile.
    bool p_LePecas(const QString& sessionFolder);
    bool v_Ativa = false;
};

} // namespace qorvex::ui
