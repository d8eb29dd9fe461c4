#pragma once

// Finished transfer-progress files are left for the panels to show; after two whole days the
// agent removes them.

#include "shared/datetime.h"
#include "shared/status_paths.h"

namespace qorvex::agent {

// In the status root's upload and download progress folders: deletes every ".pft" file whose
// "Progresso"/"Op" is "Finalizado" and whose last change lies more than 2 whole days before
// `agora`. Returns how many were deleted.
int clean_progress_folders(const TPathTray& paths, TDateTime agora);

} // namespace qorvex::agent
