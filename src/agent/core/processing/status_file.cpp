/*
 * Primes and reads the small INI file through which a program reports its result, and supplies a
 * temporary one when the command names none. Writer and readers share the section and key names
 * below, so they must change together.
 */
#include "agent/core/processing/status_file.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/tick.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/system_info.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

constexpr std::string_view kSecao = "Status";
constexpr std::string_view kResultado = "Resultado";
constexpr std::string_view kArquivo = "Arquivo";

// Shared by all threads of the process, so two objects made in the same millisecond still try
// different names, such as "Status_5000_0" and "Status_5000_1".
std::atomic<unsigned> forced_count{0};

} // namespace

void prepare_status_file(const std::string& file, int v_StatusInicial) {
    ini_update(file, [v_StatusInicial](IniDocument& document) {
        document.set(kSecao, kResultado, std::to_string(v_StatusInicial));
        document.erase_key(kSecao, kArquivo);
    });
}

std::string status_result(const std::string& file) {
    return f_LerIni(file, kSecao, kResultado, "0");
}

bool status_ok(const std::string& resultado) {
    const std::optional<std::int64_t> number = parse_int64(resultado);
    return number.has_value() && *number == 0;
}

std::string status_file_name(const std::string& file, const std::string& padrao) {
    return f_LerIni(file, kSecao, kArquivo, padrao);
}

ForcedStatusFile::ForcedStatusFile() {
    namespace fs = std::filesystem;
    const std::string base = f_PastaTemp() + "Status_" + std::to_string(platform::tick_ms());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = base + "_" + std::to_string(forced_count.fetch_add(1));
        std::error_code error;
        // An existing folder gives false without an error, and the loop goes on to the next
        // number. A real error ends the search with path_ still empty.
        if (fs::create_directory(folder, error)) {
            fs::permissions(folder, fs::perms::owner_all, error);
            // Set only once the folder was created here, so the destructor never deletes a folder
            // that belongs to someone else.
            folder_ = folder;
            path_ = folder + "/Status.ini";
            return;
        }
        if (error) {
            return;
        }
    }
}

ForcedStatusFile::~ForcedStatusFile() {
    if (!folder_.empty()) {
        f_ApagaArvore(folder_);
    }
}

} // namespace qorvex::agent
