#pragma once

// Appending a whole text file to another one.

#include <string>

namespace qorvex::agent {

// Appends every line of the text file v_Novo to v_Destino (created when missing), each ended by
// CR LF, in one write so that lines of other writers never fall between them. False when v_Novo
// cannot be read or the write fails.
bool append_text_file(const std::string& v_Novo, const std::string& v_Destino);

} // namespace qorvex::agent
