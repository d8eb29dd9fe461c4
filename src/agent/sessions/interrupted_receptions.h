#pragma once

// A reception writes into a temporary file of the destination folder and gives it the file's name
// only once it is whole and checked. When the agent is killed in the middle, the temporary stays
// behind; these are cleared from a folder before the next receptions into it.

#include <string>
#include <vector>

namespace qorvex::agent {

// Deletes the control's reception temporaries in pasta that are older than this process, so no
// reception still in progress (in this process) loses its file. Nothing else is touched: not a
// delivered file, whatever its name (the temporaries' names are ones no received file can have),
// not a link, not a file of another user. The paths deleted.
std::vector<std::string> f_RemoveRecepcoesInterrompidas(const std::string& pasta);

} // namespace qorvex::agent
