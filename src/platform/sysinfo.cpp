#include "platform/sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex::platform {
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// getpwuid_r with a buffer that grows; calls `use` with the entry while the buffer lives.
template <typename Use>
bool with_own_passwd_entry(Use use) {
    std::vector<char> buffer(1024);
    for (int attempt = 0; attempt < 8; ++attempt) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr) {
            return false;
        }
        use(*found);
        return true;
    }
    return false;
}

// The GNU strerror_r returns the text; the XSI one fills the buffer. Either is accepted so the
// code builds whichever the C library declares.
[[maybe_unused]] const char* strerror_result(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* strerror_result(int rc, const char* buffer) {
    return rc == 0 ? buffer : nullptr;
}

} // namespace

std::string user_name() {
    std::string name;
    with_own_passwd_entry([&](const passwd& entry) {
        if (entry.pw_name != nullptr) {
            name = entry.pw_name;
        }
    });
    return name;
}

std::string temp_folder() {
    std::string folder = env("TMPDIR");
    struct stat st {};
    if (!folder.empty() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    return "/tmp";
}

std::string error_text(int error) {
    char buffer[512] = {};
    const char* text = strerror_result(strerror_r(error, buffer, sizeof buffer), buffer);
    if (text == nullptr) {
        return "Unknown error " + std::to_string(error);
    }
    return text;
}

bool is_root() {
    return geteuid() == 0;
}

namespace {

// An XDG base folder: the variable when set to an absolute path (the XDG rules say a relative
// value is invalid and must be ignored), else the home folder + `under_home`.
std::string xdg_base_folder(const char* variable, const char* under_home) {
    const std::string configured = env(variable);
    if (!configured.empty() && configured.front() == '/') {
        return configured;
    }
    std::string home = env("HOME");
    if (home.empty()) {
        with_own_passwd_entry([&](const passwd& entry) {
            if (entry.pw_dir != nullptr) {
                home = entry.pw_dir;
            }
        });
    }
    if (home.empty()) {
        return {};
    }
    if (home.back() == '/') {
        home.pop_back();
    }
    return home + under_home;
}

} // namespace

std::string xdg_data_home() {
    return xdg_base_folder("XDG_DATA_HOME", "/.local/share");
}

std::string xdg_config_home() {
    return xdg_base_folder("XDG_CONFIG_HOME", "/.config");
}

std::vector<std::string> xdg_data_dirs() {
    std::vector<std::string> dirs;
    const std::string configured = env("XDG_DATA_DIRS");
    std::size_t start = 0;
    while (start <= configured.size() && !configured.empty()) {
        std::size_t end = configured.find(':', start);
        if (end == std::string::npos) {
            end = configured.size();
        }
        const std::string entry = configured.substr(start, end - start);
        if (!entry.empty() && entry.front() == '/') {
            dirs.push_back(entry);
        }
        start = end + 1;
    }
    if (dirs.empty()) {
        dirs = {"/usr/local/share", "/usr/share"};
    }
    return dirs;
}

std::string host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) {
        return {};
    }
    return name;
}

long process_id() {
    return static_cast<long>(::getpid());
}

} // namespace qorvex::platform
