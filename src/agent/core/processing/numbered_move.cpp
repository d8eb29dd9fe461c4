#include "agent/core/processing/numbered_move.h"

#include <filesystem>
#include <system_error>

#include "platform/durable_files.h"
#include "platform/file_info.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::agent {
namespace {

// Guards against a loop without end in a folder that refuses every name.
constexpr int kMaxNumero = 1000000;

enum class Outcome { moved, failed, other_error };

// Renames from to the first free numbered name; other_error when a rename failed for another
// reason than a taken name (the caller may then try a copy).
Outcome rename_to_free_name(const std::string& from, const std::string& folder,
                            const std::string& base, const std::string& extension,
                            std::string& target) {
    for (int n = 0; n <= kMaxNumero; ++n) {
        target = numbered_name(folder, base, extension, n);
        if (platform::entry_exists(target)) {
            continue;
        }
        bool exists = false;
        if (platform::rename_no_replace(from, target, exists)) {
            return Outcome::moved;
        }
        if (!exists) {
            return Outcome::other_error;
        }
    }
    return Outcome::failed;
}

bool remove_file(const std::string& file) {
    std::error_code error;
    return std::filesystem::remove(file, error);
}

} // namespace

std::string numbered_name(const std::string& folder, const std::string& base,
                          const std::string& extension, int n) {
    std::string name = folder.empty() ? std::string() : f_ComBarra(folder);
    name += base;
    if (n > 0) {
        name += "(#" + std::to_string(n) + ")";
    }
    if (!extension.empty()) {
        name += "." + extension;
    }
    return name;
}

bool move_to_free_name(const std::string& origem, const std::string& folder,
                       const std::string& base, const std::string& extension, std::string& target) {
    const Outcome renamed = rename_to_free_name(origem, folder, base, extension, target);
    if (renamed != Outcome::other_error) {
        return renamed == Outcome::moved;
    }
    // Another file system: a copy beside the target under a name of its own, then the same
    // no-replace rename, so a reader never sees half a file.
    platform::FileInfo info;
    if (platform::query_file(origem, info) != 0 || info.is_folder) {
        return false;
    }
    const std::string partial =
        f_NomeLivre(numbered_name(folder, "." + base, extension, 0) + ".parcial");
    if (f_CopiaArquivo(origem, partial) != 0) {
        remove_file(partial);
        return false;
    }
    const std::string first_target = target;
    if (rename_to_free_name(partial, folder, base, extension, target) != Outcome::moved) {
        remove_file(partial);
        target = first_target;
        return false;
    }
    if (!remove_file(origem)) {
        remove_file(target);
        target = first_target;
        return false;
    }
    return true;
}

} // namespace qorvex::agent
