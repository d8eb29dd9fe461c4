#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvanel/records.h"
#include "server/logon_throttle.h"
#include "server/session_store.h"
#include "server/store_unavailable.h"

// What the service keeps about contexts, accounts, files and templates. The embedded default is
// SqliteMetadataStore; the handlers only see this interface.
namespace qorvex::server {

enum class PrincipalKind { user = 0, group = 1 };

struct Principal {
    PrincipalKind kind = PrincipalKind::user;
    std::int64_t id = 0;
    std::string name;
};

struct UserRow {
    std::int64_t id = 0;
    std::int64_t context_id = 0;
    std::string context;
    std::string login;
    std::string full_name;
    std::string password_hash;
};

// Who is asking: files are visible when addressed to the user or one of its groups.
struct Viewer {
    std::int64_t context_id = 0;
    std::int64_t user_id = 0;
};

struct NewFile {
    std::int64_t context_id = 0;
    std::string name;
    std::string description;
    std::string origin;
    std::int64_t origin_user_id = 0;
    Principal destination;
    std::int64_t size = 0;
    std::int64_t stored_size = 0;
    std::string sha256;
    int crypt = 0;
    std::int64_t entry = 0;
    int receipt = 0;
    std::int64_t related_isn = 0;
    bool delivery_confirmation = false;
    int protocol_code = 0;
    std::string protocol_data;
    std::string download_folder;
    bool force_folder = false;
    std::string content_id;
};

struct StoredFile {
    quorvanel::FileRecord record;
    std::int64_t context_id = 0;
    Principal destination;
    std::int64_t origin_user_id = 0;
    std::string content_id;
    bool content_present = true;
};

struct Template {
    int code = 0;
    std::string description;
    std::string text;
};

class MetadataStore {
public:
    virtual ~MetadataStore() = default;

    // True when the store answers a trivial query. A database server that is down or stuck
    // costs the caller a short bound, never minutes: the load balancer's health check asks this.
    virtual bool ping() = 0;
    // Why the store cannot take an upload now, in a few words for the health check; "" when it
    // can.
    virtual std::string unready_reason() { return ping() ? "" : "metadata store not answering"; }

    // Administration. Each returns 0 or the result code of the refusal.
    virtual int create_context(const std::string& name) = 0;
    virtual int add_user(const std::string& context, const std::string& login,
                         const std::string& full_name, const std::string& password_hash) = 0;
    virtual int set_password(const std::string& context, const std::string& login,
                             const std::string& password_hash) = 0;
    // Removes the user and its memberships; the files it sent or received stay.
    virtual int remove_user(const std::string& context, const std::string& login) = 0;
    virtual int add_group(const std::string& context, const std::string& name) = 0;
    virtual int add_member(const std::string& context, const std::string& group,
                           const std::string& login) = 0;
    virtual int add_template(const std::string& context, const Template& t) = 0;
    virtual int add_template_rule(const std::string& context, const std::string& origin,
                                  const std::string& destination, int code) = 0;

    virtual std::optional<std::int64_t> find_context(const std::string& name) = 0;
    virtual std::optional<UserRow> find_user(const std::string& context,
                                             const std::string& login) = 0;
    // The user's stored password form; nullopt when the user no longer exists.
    virtual std::optional<std::string> stored_password(std::int64_t user_id) = 0;
    virtual std::vector<std::string> groups_of(std::int64_t user_id) = 0;
    virtual std::optional<Principal> find_principal(std::int64_t context_id,
                                                    const std::string& name) = 0;
    virtual bool is_member(std::int64_t user_id, std::int64_t group_id) = 0;

    // True when an unpurged file of the same context, name, SHA-256 and destination exists.
    virtual bool has_duplicate(std::int64_t context_id, const std::string& name,
                               const std::string& sha256, const Principal& destination) = 0;
    // Writes report a store that cannot be written (full, failing) as 92, with nothing changed.

    // Inserts a file unless a duplicate (same context, name, SHA-256 and destination, not
    // purged) exists: 0 with isn and control set, 82, or 92.
    virtual int insert_file(const NewFile& file, std::int64_t& isn, std::int64_t& control) = 0;
    // A file as the viewer sees it (its own "received" mark), visible or not.
    virtual std::optional<StoredFile> get_file(std::int64_t isn, std::int64_t viewer_user) = 0;
    bool is_visible(const StoredFile& file, const Viewer& viewer) {
        if (file.context_id != viewer.context_id) {
            return false;
        }
        if (file.destination.kind == PrincipalKind::user) {
            return file.destination.id == viewer.user_id;
        }
        return is_member(viewer.user_id, file.destination.id);
    }
    // One page of the files the viewer sees that match the filter, after after_isn by ISN.
    virtual std::vector<StoredFile> query(const Viewer& viewer,
                                          const quorvanel::QueryFilter& filter,
                                          std::int64_t after_isn, int limit) = 0;
    virtual std::int64_t count(const Viewer& viewer, const quorvanel::QueryFilter& filter) = 0;
    // Every file of a context, for the admin listing.
    virtual std::vector<StoredFile> context_files(std::int64_t context_id) = 0;
    // For the admin listings: every context's name, and every user of a context, by name.
    virtual std::vector<std::string> context_names() = 0;
    virtual std::vector<UserRow> context_users(std::int64_t context_id) = 0;

    // Records the user's mark on the file: 0 with first true when this is the user's first
    // mark, or 92. A receipt given is stored with a first mark, in the same transaction, so a
    // mark never counts without its receipt.
    virtual int mark_received(std::int64_t isn, std::int64_t user_id, std::int64_t now,
                              const NewFile* receipt, bool& first) = 0;
    // 0, 120 when the file was already purged, or 92.
    virtual int set_purged(std::int64_t isn, int type, const std::string& by, std::int64_t now) = 0;
    // Purges (type 2) every unpurged file that entered before entry_before; returns how many.
    virtual std::int64_t auto_purge(std::int64_t entry_before, std::int64_t now) = 0;
    // Content of files purged before purged_before that is still kept.
    virtual std::vector<std::pair<std::int64_t, std::string>>
    contents_to_discard(std::int64_t purged_before) = 0;
    // False when the row could not be written: the content must then stay.
    virtual bool content_discarded(std::int64_t isn) = 0;
    // The content every row still names; nullopt when the store cannot be read, so a sweep
    // never takes an unreadable store for an empty one.
    virtual std::optional<std::vector<std::string>> content_ids() = 0;

    // The sessions of the service: in the database where several instances share it, so each
    // accepts the tokens of the others.
    virtual std::unique_ptr<SessionStore> session_store(std::chrono::seconds idle_limit,
                                                        std::chrono::seconds absolute_limit) = 0;
    // The failed-logon counts, likewise shared where the instances share the store.
    virtual std::unique_ptr<LogonThrottle> logon_throttle() = 0;
    // True when other service instances may use the same store (and the same content folder).
    virtual bool shared_by_instances() const = 0;
    // Runs work unless the job is running elsewhere (another instance on the same database, or
    // another thread) or last started less than period ago; true when it ran.
    virtual bool run_periodic(const std::string& job, std::chrono::seconds period,
                              const std::function<void()>& work) = 0;

    virtual std::vector<Template> templates(std::int64_t context_id) = 0;
    virtual std::optional<Template> find_template(std::int64_t context_id, int code) = 0;
    virtual std::optional<int> template_for(std::int64_t context_id, const std::string& origin,
                                            const std::string& destination) = 0;
};

} // namespace qorvex::server
