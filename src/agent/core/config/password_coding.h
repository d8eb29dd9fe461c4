#pragma once

// Passwords in the configuration files are stored scrambled with the agent's fixed key, in the
// scrambled text form (marker + hexadecimal digits). In memory they are plain.

#include <string>

namespace qorvex::agent {

std::string f_CodificaSenha(const std::string& senha);
// A stored value without the marker is a password typed directly into the file: used as it is.
std::string f_DecodificaSenha(const std::string& armazenada);

} // namespace qorvex::agent
