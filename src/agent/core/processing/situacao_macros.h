#pragma once

// Where in a transfer an additional procedure runs; it decides which macros apply.

namespace qorvex::agent {

enum T_SituacaoMacros : int {
    smQualquer,
    smAntesTodosTx,
    smAntesCadaTx,
    smDepoisCadaTx,
    smDepoisTodosTx,
    smAntesTodosRx,
    smAntesCadaRx,
    smDepoisCadaRx,
    smDepoisTodosRx
};

} // namespace qorvex::agent
