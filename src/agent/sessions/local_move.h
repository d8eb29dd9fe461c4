#pragma once

// Moving a finished file to a name in another folder, whole or not at all.

#include <string>

namespace qorvex::agent {

// Moves origem to destino when destino does not exist: a rename within one file system; across
// file systems a copy made whole under a temporary name beside destino and renamed into place,
// then the original removed. False, with origem left where it was, on failure.
bool f_MoveSemSubstituir(const std::string& origem, const std::string& destino);

// Removes the file; true when it is gone afterwards.
bool f_ApagaArquivo(const std::string& arquivo);

} // namespace qorvex::agent
