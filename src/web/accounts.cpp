#include "web/accounts.h"

#include <cerrno>

#include "platform/atomic_write.h"
#include "platform/file_owner.h"
#include "platform/sysinfo.h"
#include "server/password_hash.h"

namespace qorvex::web {
namespace {

constexpr std::size_t kAccountsFileLimit = 1024 * 1024;

std::string refusal(const std::string& path, platform::ProtectedFileStatus status, int error) {
    using S = platform::ProtectedFileStatus;
    switch (status) {
    case S::not_regular:
        return path + ": not a regular file";
    case S::foreign_owner:
        return path + ": owned by another user (must be root's or this program's user's)";
    case S::writable_by_others:
        return path + ": others may write it (chmod 600)";
    case S::folder_foreign_owner:
        return path + ": its folder is owned by another user";
    case S::folder_writable_by_others:
        return path + ": others may write its folder";
    case S::too_large:
        return path + ": too large for an accounts file";
    default:
        return path + ": " + platform::error_text(error != 0 ? error : EIO);
    }
}

} // namespace

const char* role_name(Role role) {
    return role == Role::operator_role ? "operator" : "viewer";
}

std::optional<Role> parse_role(std::string_view text) {
    if (text == "viewer") {
        return Role::viewer;
    }
    if (text == "operator") {
        return Role::operator_role;
    }
    return std::nullopt;
}

bool valid_account_name(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

AccountsRead read_accounts(const std::string& path) {
    AccountsRead result;
    const platform::ProtectedFile file = platform::read_protected_file(path, kAccountsFileLimit);
    if (file.status == platform::ProtectedFileStatus::missing) {
        result.ok = true;
        result.missing = true;
        return result;
    }
    if (file.status != platform::ProtectedFileStatus::ok) {
        result.error = refusal(path, file.status, file.error_code);
        return result;
    }
    std::size_t start = 0;
    int number = 0;
    const std::string& text = file.contents;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        Account account;
        std::optional<Role> role;
        if (second != std::string::npos) {
            account.name = line.substr(0, first);
            role = parse_role(std::string_view(line).substr(first + 1, second - first - 1));
            account.hash = line.substr(second + 1);
        }
        if (!role || !valid_account_name(account.name) ||
            (!server::parse_password_hash(account.hash) &&
             !server::is_disabled_password(account.hash))) {
            result.error = path + ":" + std::to_string(number) + ": not NAME:ROLE:HASH";
            return result;
        }
        account.role = *role;
        result.accounts.push_back(std::move(account));
    }
    result.ok = true;
    return result;
}

std::string write_accounts(const std::string& path, const std::vector<Account>& accounts) {
    std::string text = "# orbel-web accounts: NAME:ROLE:HASH (orbel-web user add|remove)\n";
    for (const Account& account : accounts) {
        text += account.name + ":" + role_name(account.role) + ":" + account.hash + "\n";
    }
    const int error = platform::replace_file_contents(path, text, 0600);
    return error == 0 ? std::string() : path + ": " + platform::error_text(error);
}

void AccountStore::refresh() {
    platform::FileIdentity now;
    const int error = platform::file_identity(path_, now);
    if (loaded_ && error == 0 && now == seen_) {
        return;
    }
    read_ = read_accounts(path_);
    seen_ = error == 0 ? now : platform::FileIdentity{};
    loaded_ = error == 0;
}

std::optional<Account> AccountStore::find(const std::string& name) {
    std::lock_guard lock(mutex_);
    refresh();
    if (!read_.ok) {
        return std::nullopt;
    }
    for (const Account& account : read_.accounts) {
        if (account.name == name) {
            return account;
        }
    }
    return std::nullopt;
}

std::string AccountStore::problem() {
    std::lock_guard lock(mutex_);
    refresh();
    return read_.error;
}

} // namespace qorvex::web
