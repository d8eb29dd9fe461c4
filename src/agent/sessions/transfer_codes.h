#pragma once

// The two fixed sets of control result codes that the network transfer sessions share, and the
// text of a send the service already held.

#include <string>

namespace qorvex::agent {

// Code 82 with the service holding the very bytes sent: the file was delivered before.
inline std::string f_TextoJaEntregue(const std::string& v_Arquivo) {
    return "Arquivo " + v_Arquivo +
           " já estava no Quorvanel (mesmo nome e conteúdo): entregue anteriormente.";
}

// A file the external validation before its send refused.
inline constexpr int kNaoValidado = 167;

// A receive, send or loose transfer that ended with one of these is tried a second time.
inline bool f_CodigoParaRepetir(int codigo) {
    switch (codigo) {
    case 1:
    case 4:
    case 65:
    case 87:
    // The service is unavailable for now (its database failing, or it is draining).
    case 104:
    case 115:
    case 117:
    case 119:
    case 128:
    case 141:
    case 149:
        return true;
    default:
        return false;
    }
}

// One of these ends the listing or request cycle once the files in work are collected, unless
// the general configuration says to go on after communication errors.
inline bool f_ErroComunicacao(int codigo) {
    switch (codigo) {
    case 1:
    case 4:
    case 10:
    case 11:
    case 65:
    case 119:
    case 128:
    case 138:
    case 148:
    case 149:
        return true;
    default:
        return false;
    }
}

} // namespace qorvex::agent
