/*
 * Deletes old progress files of finished transfers from the upload and download folders and counts
 * them. A file goes only if its type, its recorded state and its age all agree; errors on single
 * files are passed over.
 */
#include "agent/core/progress_cleanup.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "shared/activity_constants.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/text_case.h"

namespace qorvex::agent {
namespace {

constexpr double kDaysKept = 2;

int clean_folder(const std::string& folder, TDateTime agora) {
    namespace fs = std::filesystem;
    std::error_code error;
    int deleted = 0;
    // A folder that cannot be opened sets error at once, so the loop is skipped and the count is
    // 0.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().string();
        if (!it->is_regular_file(error) ||
            to_upper_ascii(f_Extensao(file)) != to_upper_ascii(kProgressExtension)) {
            continue;
        }
        // A file without the key reads as "" and is kept, however old it is.
        if (f_LerIni(file, "Progresso", "Op", "") != "Finalizado") {
            continue;
        }
        const fs::file_time_type changed = fs::last_write_time(it->path(), error);
        if (error) {
            error.clear();
            continue;
        }
        const TDateTime changed_at =
            to_date_time(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                std::chrono::file_clock::to_sys(changed)));
        // The age is cut to whole days: 2.9 becomes 2 and the file stays, 3.0 lets it go. The
        // absolute value makes a file dated three days ahead go as well.
        if (std::trunc(std::fabs(agora - changed_at)) > kDaysKept && fs::remove(file, error)) {
            ++deleted;
        }
        // The loop condition tests this same variable, so a failed removal is wiped here.
        error.clear();
    }
    return deleted;
}

} // namespace

int clean_progress_folders(const TPathTray& paths, TDateTime agora) {
    const std::string root = f_ComBarra(paths.f_DirFms());
    return clean_folder(root + kUploadProgressFolder, agora) +
           clean_folder(root + kDownloadProgressFolder, agora);
}

} // namespace qorvex::agent
