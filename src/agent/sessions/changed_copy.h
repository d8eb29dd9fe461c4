#pragma once

// What is left to do at the network service when a file changed while it was being sent: the copy
// just stored there differs from the file, so it is removed before anybody receives it.

#include <string>

#include "quorvanel/quorvanel_api.h"

namespace qorvex::agent {

// v_CopiaNova: the control's current file (IsnArquivo) is the copy this send stored; false when
// the service refused it as one it already had, which stays. The text for the kind's line.
std::string f_RetiraCopiaAlterada(quorvanel::TQuorvanelAPIX& v_QorvApiX, bool v_CopiaNova,
                                  const std::string& v_Arquivo);

} // namespace qorvex::agent
