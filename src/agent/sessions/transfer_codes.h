#pragma once

// The two fixed sets of control result codes that the network transfer sessions share.

namespace qorvex::agent {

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
