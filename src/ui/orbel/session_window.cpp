#include "ui/orbel/session_window.h"

#include "ui/orbel/led.h"

namespace qorvex::ui {

namespace {
bool g_RolagemAutomatica = true;
}

TfrmMsgTratador::TfrmMsgTratador(const QString& sessionName, QWidget* parent)
    : QDockWidget(parent) {
    setObjectName(sessionName);
    setProperty("tag", 1);
}

TfrmMsgTratador::~TfrmMsgTratador() = default;

void TfrmMsgTratador::p_AtualizaSessao(int /*sinalizacao*/, TLed& /*led*/,
                                       const QString& /*statusFile*/,
                                       const QString& /*sessionFolder*/) {}

void TfrmMsgTratador::p_Reinicia() {}

void TfrmMsgTratador::p_SessaoInativa(TLed& led) {
    led.p_Cores(Qt::black, Qt::black);
}

void TfrmMsgTratador::p_DefineCaption(const QString& caption) {
    setWindowTitle(caption);
}

void TfrmMsgTratador::p_DefineAgregado(bool /*agregado*/) {}

bool TfrmMsgTratador::f_IndTsTarefa(const QString& /*task*/, int& index) const {
    index = -1;
    return false;
}

void TfrmMsgTratador::p_DefineRolagemAutomatica(bool on) {
    g_RolagemAutomatica = on;
}

bool TfrmMsgTratador::f_RolagemAutomatica() {
    return g_RolagemAutomatica;
}

} // namespace qorvex::ui
