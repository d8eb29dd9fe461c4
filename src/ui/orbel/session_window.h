#pragma once

// One session's window in Orbel: turns the session's published event pieces into a list of tasks
// with their last event, a details list of every event and, unless the main window aggregates, one
// text page per task. It also shows the session's status text and drives the session's lamp.

#include <QDockWidget>
#include <QString>

namespace qorvex::ui {

class TLed;

class TfrmMsgTratador : public QDockWidget {
    Q_OBJECT
public:
    // objectName = session name, tag 1.
    TfrmMsgTratador(const QString& sessionName, QWidget* parent);
    ~TfrmMsgTratador() override;

    // Orbel's refresh for an enabled session of a living agent.
    void p_AtualizaSessao(int sinalizacao, TLed& led, const QString& statusFile,
                          const QString& sessionFolder);
    // The next update re-reads every piece.
    void p_Reinicia();
    // Agent not alive: lamp black, status bar "?".
    void p_SessaoInativa(TLed& led);
    // Window title, caption strip and the lamp's hint text source.
    void p_DefineCaption(const QString& caption);
    // The main form's "Agrega detalhes das tarefas".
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
};

} // namespace qorvex::ui
