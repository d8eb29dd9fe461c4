#include "ui/config/task_files.h"

#include <filesystem>

#include "agent/core/config/task_config_io.h"
#include "platform/durable_files.h"
#include "platform/file_lock.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/text_case.h"

namespace qorvex::ui {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kLockMode = 0600;

std::string file_of(const agent::AgentConfig& config, const QString& name) {
    return config.task_file(name.toStdString());
}

bool rename_named_keys(const std::string& file, const QString& from, const QString& to) {
    return ini_update(
        file,
        [&](IniDocument& doc) {
            agent::move_task_named_keys(doc, from.toStdString(), to.toStdString());
        },
        IniAccess::owner_only);
}

// The lock file of a task that no longer has its file goes with it. It is removed while held, so
// no writer of the old name is between its read and its rename.
void drop_lock_file(const std::string& file) {
    std::error_code ignored;
    fs::remove(platform::lock_file_name(file), ignored);
}

} // namespace

std::optional<QString> existing_task(const agent::AgentConfig& config, const QString& name) {
    const std::string wanted = name.toStdString();
    std::error_code ec;
    for (fs::directory_iterator it(config.PastaCfgTarefas(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".ini" || !it->is_regular_file(ec)) {
            continue;
        }
        const std::string key = path.stem().string();
        if (equals_ignore_case(key, wanted)) {
            return QString::fromStdString(key);
        }
    }
    return std::nullopt;
}

bool move_task(const agent::AgentConfig& config, const QString& from, const QString& to) {
    const std::string source = file_of(config, from);
    const std::string target = file_of(config, to);
    platform::FileLock lock;
    if (lock.lock(source, kLockMode) != 0) {
        return false;
    }
    bool exists = false;
    if (!platform::rename_no_replace(source, target, exists)) {
        if (!f_ArquivoExiste(source)) {
            drop_lock_file(source);
        }
        return false;
    }
    drop_lock_file(source);
    lock.unlock();
    rename_named_keys(target, from, to);
    return true;
}

int copy_task(const agent::AgentConfig& config, const QString& from, const QString& to) {
    const std::string target = file_of(config, to);
    const int error = f_CopiaArquivo(file_of(config, from), target);
    if (error != 0) {
        return error;
    }
    rename_named_keys(target, from, to);
    return 0;
}

std::string delete_task(const agent::AgentConfig& config, const QString& name) {
    const std::string file = file_of(config, name);
    platform::FileLock lock;
    if (const int error = lock.lock(file, kLockMode); error != 0) {
        return std::error_code(error, std::generic_category()).message();
    }
    std::error_code error;
    fs::remove(file, error);
    if (error) {
        return error.message();
    }
    drop_lock_file(file);
    return {};
}

} // namespace qorvex::ui
