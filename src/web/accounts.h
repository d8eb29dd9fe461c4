#pragma once

// The console's accounts: one "NAME:ROLE:HASH" a line in a file only its owner may change, the
// password kept only as quorvaneld's slow hash.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace qorvex::web {

enum class Role { viewer, operator_role };

const char* role_name(Role role);
std::optional<Role> parse_role(std::string_view text);

struct Account {
    std::string name;
    Role role = Role::viewer;
    std::string hash;
};

// Letters, digits, ".", "_" and "-", 1 to 64 of them: a name that can sit in the file's line
// and in a log line as it is.
bool valid_account_name(std::string_view name);

struct AccountsRead {
    bool ok = false;
    bool missing = false;
    std::vector<Account> accounts;
    std::string error; // why the file was refused
};

// The file must be a regular file of root or of the running user that neither its group nor
// others may write (and so its folder): anyone who could write it could make themselves an
// operator. A missing file reads as no accounts.
AccountsRead read_accounts(const std::string& path);

// Replaces the file at once, owner-only; the error, or empty.
std::string write_accounts(const std::string& path, const std::vector<Account>& accounts);

// The accounts as the server uses them: read again whenever the file changed, so an account
// added or removed counts from the next request on, without a restart.
class AccountStore {
public:
    explicit AccountStore(std::string path) : path_(std::move(path)) {}
    // nullopt when there is no such account or the file is refused now.
    std::optional<Account> find(const std::string& name);
    // Why the file is refused, or empty.
    std::string problem();

private:
    void refresh();

    std::mutex mutex_;
    std::string path_;
    platform::FileIdentity seen_;
    bool loaded_ = false;
    AccountsRead read_;
};

} // namespace qorvex::web
