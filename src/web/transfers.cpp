#include "web/transfers.h"

#include <algorithm>
#include <filesystem>

#include "platform/file_identity.h"
#include "shared/activity_constants.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/status_reading.h"
#include "shared/text_numbers.h"

namespace qorvex::web {
namespace {

namespace fs = std::filesystem;

// A folder of hostile size must not make one refresh list it for minutes.
constexpr std::size_t kMaxEntriesLooked = 5000;

std::int64_t number(const IniDocument& doc, const char* key) {
    return parse_int64(doc.read("Progresso", key, "")).value_or(-1);
}

} // namespace

std::vector<Transfer> read_transfers(const std::string& status_root, std::size_t limit) {
    struct Found {
        std::int64_t modified_ns;
        Transfer transfer;
    };
    std::vector<Found> found;
    for (const auto& [folder, direction] : {std::pair{kUploadProgressFolder, "upload"},
                                            std::pair{kDownloadProgressFolder, "download"}}) {
        std::error_code error;
        std::size_t looked = 0;
        for (fs::directory_iterator it(status_root + "/" + folder, error), end;
             !error && it != end && looked < kMaxEntriesLooked; it.increment(error), ++looked) {
            const std::string path = it->path().string();
            if (it->path().extension() != std::string(".") + kProgressExtension) {
                continue;
            }
            platform::FileIdentity identity;
            if (platform::file_identity(path, identity) != 0) {
                continue;
            }
            const StatusIni ini = read_status_ini(path);
            if (ini.outcome != StatusReadOutcome::read) {
                continue;
            }
            const IniDocument& doc = ini.document;
            Transfer t;
            t.direction = direction;
            t.file = doc.read("Progresso", "Arquivo", "");
            t.size = number(doc, "Tamanho");
            t.done = number(doc, "Transferido");
            t.finished = doc.read("Progresso", "Op", "") == "Finalizado";
            t.result = static_cast<int>(number(doc, "Resultado"));
            if (t.result < 0) {
                t.result = 0;
            }
            t.isn = number(doc, "ISN");
            t.context = doc.read("Progresso", "Contexto", "");
            t.user = doc.read("Progresso", "UsrLogon", "");
            t.server = doc.read("Progresso", "ServerIP", "") + ":" +
                       doc.read("Progresso", "ServerPort", "");
            const auto moment = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::nanoseconds(identity.modified_ns)));
            t.modified = format_date_time(to_date_time(moment), "dd/mm/yyyy hh:nn:ss");
            found.push_back({identity.modified_ns, std::move(t)});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.modified_ns > b.modified_ns; });
    std::vector<Transfer> out;
    for (Found& f : found) {
        if (out.size() >= limit) {
            break;
        }
        out.push_back(std::move(f.transfer));
    }
    return out;
}

} // namespace qorvex::web
