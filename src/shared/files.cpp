#include "shared/files.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "platform/atomic_write.h"
#include "platform/durable_files.h"
#include "platform/file_append.h"
#include "platform/file_info.h"
#include "platform/owner_only.h"
#include "shared/datetime_text.h"
#include "shared/file_mask.h"
#include "shared/packed_date_time.h"
#include "shared/paths.h"

namespace qorvex {

std::atomic<bool> v_ApagaArqSistema{true};

namespace {

namespace fs = std::filesystem;

int errno_of(const std::error_code& ec) {
    if (!ec) {
        return 0;
    }
    return ec.value() != 0 ? ec.value() : EIO;
}

// The folder part of a mask, "." when the mask has none.
fs::path mask_folder(std::string_view mask) {
    const std::string folder = f_Pasta(mask);
    return folder.empty() ? fs::path(".") : fs::path(folder);
}

// Compares the absolute, normalised path, so "/data/.." counts as the root, and so does "." when
// the current folder is "/".
bool is_root(const fs::path& folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
    return !ec && absolute == absolute.root_path();
}

// Names in the folder matching the mask; an unreadable folder has none.
std::vector<fs::path> matching_entries(const fs::path& folder, std::string_view mask) {
    // The list is complete before the caller acts on it, so deletions by f_ApagaArvore cannot
    // disturb a scan still under way.
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (matches_file_mask(it->path().filename().string(), mask)) {
            found.push_back(it->path());
        }
    }
    return found;
}

// symlink_status describes the link itself, so a link to a folder gives false and the delete
// functions remove the link without entering its target. A missing path also gives false.
bool is_real_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

int delete_entry(const fs::path& path);

int delete_contents(const fs::path& folder) {
    std::error_code ec;
    // Entries are gathered first because it is unspecified whether an open directory iterator
    // notices entries removed during the scan.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    // A listing that fails midway ends here, before anything in this folder has been deleted.
    if (ec) {
        return errno_of(ec);
    }
    for (const fs::path& entry : entries) {
        if (const int error = delete_entry(entry)) {
            return error;
        }
    }
    return 0;
}

int delete_entry(const fs::path& path) {
    // A folder must be emptied first, since fs::remove takes only a file, a link or an empty
    // folder.
    if (is_real_folder(path)) {
        if (const int error = delete_contents(path)) {
            return error;
        }
    }
    std::error_code ec;
    // Removing an entry that has already gone sets no error, so it counts as deleted.
    fs::remove(path, ec);
    return errno_of(ec);
}

} // namespace

bool f_ArquivoExiste(std::string_view nome) {
    if (nome.empty() || nome.find_first_of("?*") != std::string_view::npos) {
        return false;
    }
    return platform::entry_exists(std::string(nome));
}

bool f_PastaVazia(std::string_view mascara) {
    try {
        return matching_entries(mask_folder(mascara), f_NomeArquivo(mascara)).empty();
    } catch (...) {
        return true;
    }
}

int f_ApagaArvore(std::string_view pasta) {
    try {
        // A trailing "/" would lead through a symbolic link; the link itself is what was named.
        const std::string name = pasta.size() > 1 ? f_SemBarra(pasta) : std::string(pasta);
        const fs::path folder(name);
        // Only a real folder takes this branch. A link, a plain file and a mask all go on to the
        // matching below, so even a name without wildcards is compared by the file-mask rules,
        // letter case ignored.
        if (!name.empty() && is_real_folder(folder)) {
            if (is_root(folder)) {
                return EPERM;
            }
            if (const int error = delete_contents(folder)) {
                return error;
            }
            std::error_code ec;
            fs::remove(folder, ec);
            return errno_of(ec);
        }
        const fs::path parent = mask_folder(name);
        if (is_root(parent)) {
            return EPERM;
        }
        for (const fs::path& entry : matching_entries(parent, f_NomeArquivo(name))) {
            if (const int error = delete_entry(entry)) {
                return error;
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (...) {
        return EIO;
    }
}

bool f_CriaPastas(std::string_view pasta) {
    if (pasta.empty()) {
        return false;
    }
    try {
        const fs::path folder(f_SemBarra(pasta));
        std::error_code ec;
        fs::create_directories(folder, ec);
        // create_directories returns false when the folder was already there, so its result is
        // ignored and the folder itself is asked for.
        return !ec && fs::is_directory(folder, ec);
    } catch (...) {
        return false;
    }
}

bool f_CriaPastaPrivada(std::string_view pasta) {
    return !pasta.empty() && platform::make_private_folder(std::string(pasta)) == 0;
}

int f_CopiaArquivo(const std::string& origem, const std::string& destino) {
    return platform::copy_file_replacing(origem, destino);
}

std::string f_NomeLivre(const std::string& arquivo) {
    if (!platform::entry_exists(arquivo)) {
        return arquivo;
    }
    // The number goes between name and extension: if "/x/a.txt" and "/x/a(1).txt" exist, the parts
    // "/x/a(" and ").txt" give "/x/a(2).txt". The name is only looked up, not reserved, so a
    // caller must still expect it to be taken.
    const std::string base = f_SemExtensao(arquivo) + "(";
    const std::string extension = ")." + f_Extensao(arquivo);
    for (unsigned n = 1;; ++n) {
        std::string candidate = base + std::to_string(n) + extension;
        if (!platform::entry_exists(candidate)) {
            return candidate;
        }
    }
}

bool f_AfastaArquivo(const std::string& arquivo) {
    try {
        // Another program may take the free name between the look and the rename; then look
        // again.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Checked again on every attempt, since the file may have been moved or deleted by
            // someone else, which is the wanted outcome as well.
            if (!platform::entry_exists(arquivo)) {
                return true;
            }
            bool taken = false;
            if (platform::rename_no_replace(arquivo, f_NomeLivre(arquivo), taken)) {
                return true;
            }
            // Only a taken name is worth another attempt. After any other failure the result
            // depends on whether the file is still in the way.
            if (!taken) {
                return !platform::entry_exists(arquivo);
            }
        }
    } catch (...) {
    }
    return false;
}

int f_GravaLinha(const std::string& arquivo, std::string_view linha, unsigned modo,
                 bool v_Duravel) {
    try {
        if (f_TamanhoArquivo(arquivo) > kLimiteGravaLinha) {
            // No replace: of two writers setting the same file aside in the same second, the
            // second must not put a fresh small file over the large one just set aside.
            bool taken = false;
            platform::rename_no_replace(
                arquivo, arquivo + ".#GB#" + format_date_time(now(), "yyyymmdd_hhnnss"), taken);
        }
        std::string line;
        line.reserve(linha.size() + 2);
        line.append(linha).append("\r\n");
        return platform::append_to_file(arquivo, line, modo,
                                        v_Duravel ? platform::AppendFlush::to_disk
                                                  : platform::AppendFlush::none);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (...) {
        return EIO;
    }
}

int f_GravaLinhaCriandoPasta(const std::string& arquivo, std::string_view linha,
                             bool& v_PastaFalhou, bool v_Duravel) {
    v_PastaFalhou = false;
    const int code = f_GravaLinha(arquivo, linha, kModoArquivoTexto, v_Duravel);
    if (code != ENOENT && code != ENOTDIR) {
        return code;
    }
    const std::string pasta = f_Pasta(arquivo);
    if (pasta.empty()) {
        return code;
    }
    if (!f_CriaPastas(pasta)) {
        v_PastaFalhou = true;
        return code;
    }
    return f_GravaLinha(arquivo, linha, kModoArquivoTexto, v_Duravel);
}

std::int64_t f_TamanhoArquivo(const std::string& nome) {
    platform::FileInfo info;
    return platform::query_file(nome, info) == 0 ? info.size : -1;
}

std::int64_t f_DataArquivo(const std::string& nome) {
    platform::FileInfo info;
    if (platform::query_file(nome, info) != 0) {
        return -1;
    }
    const auto packed = packed_from_time_t(static_cast<std::time_t>(info.modified.seconds));
    // Widening to 64 bits keeps stamps with the top bit set positive, so none can be confused with
    // -1.
    return packed ? static_cast<std::int64_t>(*packed) : -1;
}

TDateTime f_DataCriacaoArquivo(const std::string& nome) {
    platform::FileInfo info;
    if (platform::query_file(nome, info) != 0) {
        return 0;
    }
    const platform::FileTime& time = info.has_birth ? info.birth : info.modified;
    // Seconds and nanoseconds are added as durations first and then cut to the clock's own tick,
    // which may be coarser than a nanosecond.
    const auto moment = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(time.seconds) + std::chrono::nanoseconds(time.nanoseconds)));
    return to_date_time(moment);
}

} // namespace qorvex
