#include "shared/transfer_progress.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/file_identity.h"
#include "shared/activity_constants.h"
#include "shared/status_reading.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"

namespace qorvex {

namespace {

std::int64_t number(const IniDocument& document, const char* key) {
    return parse_int64(document.get("Progresso", key).value_or("")).value_or(-1);
}

std::string text(const IniDocument& document, const char* key) {
    return document.get("Progresso", key).value_or("");
}

TransferProgress progress_of(const IniDocument& document) {
    TransferProgress t;
    t.file = text(document, "Arquivo");
    t.isn = number(document, "ISN");
    t.size = number(document, "Tamanho");
    t.done = number(document, "Transferido");
    t.finished = text(document, "Op") == "Finalizado";
    t.result = static_cast<int>(std::max<std::int64_t>(0, number(document, "Resultado")));
    t.context = text(document, "Contexto");
    t.user = text(document, "UsrLogon");
    t.server = text(document, "ServerIP") + ":" + text(document, "ServerPort");
    return t;
}

} // namespace

std::vector<TransferProgress> read_transfer_progress(const TPathTray& paths, std::int64_t now_ns,
                                                     std::size_t limit) {
    std::vector<TransferProgress> found;
    for (const char* direction : {"Upload", "Download"}) {
        const std::string folder = paths.f_DirProgresso(direction);
        std::error_code ec;
        std::size_t looked = 0;
        for (std::filesystem::directory_iterator it(folder, ec), end;
             !ec && it != end && looked < kMaxProgressEntries; it.increment(ec), ++looked) {
            const std::string path = it->path().string();
            if (to_upper_ascii(it->path().extension().string()) !=
                std::string(".") + kProgressExtension) {
                continue;
            }
            platform::FileIdentity identity;
            if (platform::entry_file_identity(path, identity) != 0) {
                continue;
            }
            const StatusIni ini = read_status_ini(path);
            if (ini.outcome != StatusReadOutcome::read) {
                continue;
            }
            TransferProgress t = progress_of(ini.document);
            t.direction = direction;
            t.modified_ns = identity.modified_ns;
            t.age_ms = std::max<std::int64_t>(0, (now_ns - identity.modified_ns) / 1'000'000);
            t.progress_file = path;
            found.push_back(std::move(t));
        }
    }
    std::sort(found.begin(), found.end(), [](const TransferProgress& a, const TransferProgress& b) {
        return a.modified_ns > b.modified_ns;
    });
    if (found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

std::vector<TransferProgress> read_transfers_in_progress(const TPathTray& paths,
                                                         std::int64_t now_ns) {
    std::vector<TransferProgress> found = read_transfer_progress(paths, now_ns);
    std::erase_if(found, [](const TransferProgress& t) { return t.finished; });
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
