#pragma once

// The files the file system said were complete (closed after writing, or moved in whole), each
// with the identity it had then. A file that still has that identity has not been written since,
// so waiting for it to settle would only delay it; any later write, rename or replacement changes
// the identity and the settle time applies again.

#include <string>

#include "platform/file_identity.h"

namespace qorvex::agent {

void p_RegistraArquivoCompleto(const std::string& path, const platform::FileIdentity& identity);
bool f_ArquivoCompletoDesde(const std::string& path, const platform::FileIdentity& identity);

} // namespace qorvex::agent
