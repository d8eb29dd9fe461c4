#include "shared/transfer_progress.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/file_identity.h"
#include "shared/status_reading.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"

namespace qorvex {

namespace {

std::int64_t number(const IniDocument& document, const char* key) {
    return parse_int64(document.get("Progresso", key).value_or("")).value_or(-1);
}

} // namespace

std::vector<TransferProgress> read_transfers_in_progress(const TPathTray& paths,
                                                         std::int64_t now_ns) {
    std::vector<TransferProgress> found;
    for (const char* direction : {"Upload", "Download"}) {
        const std::string folder = paths.f_DirProgresso(direction);
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string path = it->path().string();
            if (to_upper_ascii(it->path().extension().string()) != ".PFT") {
                continue;
            }
            platform::FileIdentity identity;
            if (platform::entry_file_identity(path, identity) != 0) {
                continue;
            }
            const StatusIni ini = read_status_ini(path);
            if (ini.outcome != StatusReadOutcome::read ||
                ini.document.get("Progresso", "Op").value_or("") == "Finalizado") {
                continue;
            }
            found.push_back({direction, ini.document.get("Progresso", "Arquivo").value_or(""),
                             number(ini.document, "ISN"), number(ini.document, "Tamanho"),
                             number(ini.document, "Transferido"),
                             std::max<std::int64_t>(0, (now_ns - identity.modified_ns) / 1'000'000),
                             path});
        }
    }
    std::sort(found.begin(), found.end(), [](const TransferProgress& a, const TransferProgress& b) {
        return a.age_ms < b.age_ms;
    });
    return found;
}

std::string transfer_progress_text(const TransferProgress& t) {
    const std::string done = t.done < 0 ? "?" : std::to_string(t.done);
    if (t.size <= 0) {
        return done + " bytes";
    }
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f",
                  100.0 * static_cast<double>(std::max<std::int64_t>(t.done, 0)) /
                      static_cast<double>(t.size));
    return done + "/" + std::to_string(t.size) + " bytes (" + percent + "%)";
}

} // namespace qorvex
