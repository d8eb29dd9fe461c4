#include "agent/core/logging/log_retention.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

namespace qorvex::agent {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAfastado = ".#GB#";

struct Copia {
    fs::path path;
    fs::file_time_type modified;
    std::int64_t size = 0;
};

bool digits(const std::string& text, std::size_t count) {
    return text.size() == count &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A real folder: a link to one is never entered, so no link planted among the dated folders can
// lead the removal elsewhere.
bool real_folder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// The children of a real folder whose names have count digits.
std::vector<fs::path> dated(const fs::path& folder, std::size_t count) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (digits(it->path().filename().string(), count) && real_folder(it->path())) {
            found.push_back(it->path());
        }
    }
    return found;
}

class Coleta {
public:
    explicit Coleta(const std::set<std::string>& nomes) : nomes_(nomes) {}

    // The files of folder that are set aside: any "<log>.#GB#..." and, with whole_copies, the
    // daily copies "<log>" themselves.
    void folder(const fs::path& folder, bool whole_copies) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (wanted(name, whole_copies)) {
                add(it->path());
            }
        }
    }

    std::vector<Copia> copias() const {
        std::vector<Copia> list;
        for (const auto& [path, copia] : found_) {
            list.push_back(copia);
        }
        return list;
    }

private:
    bool wanted(const std::string& name, bool whole_copies) const {
        if (whole_copies && nomes_.count(name) > 0) {
            return true;
        }
        const std::size_t mark = name.find(kAfastado);
        return mark != std::string::npos && nomes_.count(name.substr(0, mark)) > 0;
    }

    void add(const fs::path& path) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec || status.type() != fs::file_type::regular) {
            return;
        }
        Copia copia{path, fs::last_write_time(path, ec), 0};
        const auto size = fs::file_size(path, ec);
        if (ec) {
            return;
        }
        copia.size = static_cast<std::int64_t>(size);
        found_.emplace(path.string(), copia);
    }

    const std::set<std::string>& nomes_;
    std::map<std::string, Copia> found_;
};

} // namespace

PodaLogs p_PodaLogsAfastados(const std::vector<std::string>& logs,
                             const LimitesLogsAfastados& limites, DiaLocal hoje,
                             fs::file_time_type agora) {
    PodaLogs result;
    // Names per folder: logs that share a folder share its dated folders too.
    std::map<fs::path, std::set<std::string>> por_pasta;
    for (const std::string& log : logs) {
        if (!log.empty()) {
            const fs::path path(log);
            por_pasta[path.parent_path()].insert(path.filename().string());
        }
    }
    std::vector<Copia> copias;
    std::set<fs::path> dias;
    for (const auto& [pasta, nomes] : por_pasta) {
        if (!real_folder(pasta)) {
            continue;
        }
        Coleta coleta(nomes);
        coleta.folder(pasta, false);
        for (const fs::path& y : dated(pasta, 4)) {
            for (const fs::path& m : dated(y, 2)) {
                for (const fs::path& d : dated(m, 2)) {
                    const auto day = std::make_tuple(std::stoi(y.filename().string()),
                                                     std::stoi(m.filename().string()),
                                                     std::stoi(d.filename().string()));
                    // Today's copy is still written; so is one dated later by a clock put back.
                    coleta.folder(d, day < std::make_tuple(hoje.year, hoje.month, hoje.day));
                    dias.insert(d);
                }
            }
        }
        const auto found = coleta.copias();
        copias.insert(copias.end(), found.begin(), found.end());
    }
    std::sort(copias.begin(), copias.end(), [](const Copia& a, const Copia& b) {
        return std::tie(a.modified, a.path) < std::tie(b.modified, b.path);
    });
    std::int64_t total = 0;
    for (const Copia& c : copias) {
        total += c.size;
    }
    const auto remove = [&result, &total](const Copia& c) {
        std::error_code ec;
        if (fs::remove(c.path, ec)) {
            result.removidos.push_back(c.path.string());
            result.bytes_removidos += c.size;
            total -= c.size;
        } else if (ec) {
            result.falhas.push_back(c.path.string() + ": " + ec.message());
        }
    };
    // Past a million days an age limit is none: no file is that old, and the clock's range ends.
    const bool por_idade = limites.max_age_days > 0 && limites.max_age_days <= 1'000'000;
    const auto limite_idade =
        agora - std::chrono::hours(24) * (por_idade ? limites.max_age_days : 0);
    for (const Copia& c : copias) {
        const bool velha = por_idade && c.modified < limite_idade;
        const bool excesso = limites.max_bytes > 0 && total > limites.max_bytes;
        if (velha || excesso) {
            remove(c);
        }
    }
    // Dated folders left empty go too, innermost first; a folder with anything left stays.
    for (auto it = dias.rbegin(); it != dias.rend(); ++it) {
        std::error_code ec;
        if (fs::is_empty(*it, ec) && !ec) {
            fs::remove(*it, ec);
            const fs::path month = it->parent_path();
            if (fs::is_empty(month, ec) && !ec) {
                fs::remove(month, ec);
                if (fs::is_empty(month.parent_path(), ec) && !ec) {
                    fs::remove(month.parent_path(), ec);
                }
            }
        }
    }
    return result;
}

} // namespace qorvex::agent
