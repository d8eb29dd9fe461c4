/*
 * Turns passwords from plain text to stored text and back by calling the shared scrambler.
 */
#include "agent/core/config/password_coding.h"

#include "shared/scrambler.h"

namespace qorvex::agent {

std::string f_CodificaSenha(const std::string& senha) {
    return encode_secret(senha);
}

std::string f_DecodificaSenha(const std::string& armazenada) {
    return decode_secret(armazenada);
}

} // namespace qorvex::agent
