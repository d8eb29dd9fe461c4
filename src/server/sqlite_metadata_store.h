/*
 * Keeps contexts, users, groups, file records and templates in one SQLite database that the object
 * owns, behind the MetadataStore interface. The administrative writes name a context by its text,
 * while most lookups take the numeric id that find_context returns, so a reader resolves the
 * context first and passes the id on. The private helpers do the same name-to-id step inside the
 * class. The connection and its mutex are state common to the whole object.
 */
#pragma once

#include <mutex>

#include "server/local_job_runs.h"
#include "server/metadata_store.h"
#include "server/sqlite_db.h"

namespace qorvex::server {

// The embedded default: one SQLite file in WAL mode. One connection, used under a mutex, keeps
// check-then-insert (duplicates, control numbers) atomic.
class SqliteMetadataStore final : public MetadataStore {
public:
    explicit SqliteMetadataStore(const std::string& path);
    // A constructor returns no result, so this is where a caller learns whether the store can be
    // used. Both halves are needed: a database that opened but whose schema is not ready still
    // gives false.
    bool ok() const { return db_.ok() && schema_ok_; }

    bool ping() override;
    int create_context(const std::string& name) override;
    int add_user(const std::string& context, const std::string& login, const std::string& full_name,
                 const std::string& password_hash) override;
    int set_password(const std::string& context, const std::string& login,
                     const std::string& password_hash) override;
    int remove_user(const std::string& context, const std::string& login) override;
    int add_group(const std::string& context, const std::string& name) override;
    int add_member(const std::string& context, const std::string& group,
                   const std::string& login) override;
    int add_template(const std::string& context, const Template& t) override;
    int add_template_rule(const std::string& context, const std::string& origin,
                          const std::string& destination, int code) override;

    std::optional<std::int64_t> find_context(const std::string& name) override;
    std::optional<UserRow> find_user(const std::string& context, const std::string& login) override;
    std::optional<std::string> stored_password(std::int64_t user_id) override;
    std::vector<std::string> groups_of(std::int64_t user_id) override;
    std::optional<Principal> find_principal(std::int64_t context_id,
                                            const std::string& name) override;
    bool is_member(std::int64_t user_id, std::int64_t group_id) override;

    bool has_duplicate(std::int64_t context_id, const std::string& name, const std::string& sha256,
                       const Principal& destination) override;
    int insert_file(const NewFile& file, std::int64_t& isn, std::int64_t& control) override;
    std::optional<StoredFile> get_file(std::int64_t isn, std::int64_t viewer_user) override;
    // Pages by position rather than by offset: after_isn marks where the previous page ended and
    // limit bounds this one. The count below takes the same viewer and filter but neither of
    // these, so its total is not that of a page.
    std::vector<StoredFile> query(const Viewer& viewer, const quorvanel::QueryFilter& filter,
                                  std::int64_t after_isn, int limit) override;
    std::int64_t count(const Viewer& viewer, const quorvanel::QueryFilter& filter) override;
    std::vector<StoredFile> context_files(std::int64_t context_id) override;
    std::vector<std::string> context_names() override;
    std::vector<UserRow> context_users(std::int64_t context_id) override;

    int mark_received(std::int64_t isn, std::int64_t user_id, std::int64_t now,
                      const NewFile* receipt, bool& first) override;
    int set_purged(std::int64_t isn, int type, const std::string& by, std::int64_t now) override;
    std::int64_t auto_purge(std::int64_t entry_before, std::int64_t now) override;
    std::vector<std::pair<std::int64_t, std::string>>
    contents_to_discard(std::int64_t purged_before) override;
    bool content_discarded(std::int64_t isn) override;
    // An empty list and nullopt are different answers, so test the optional before using it;
    // reading nullopt as "no contents" would confuse a missing answer with an empty store.
    std::optional<std::vector<std::string>> content_ids() override;

    std::unique_ptr<SessionStore> session_store(std::chrono::seconds idle_limit,
                                                std::chrono::seconds absolute_limit) override;
    std::unique_ptr<LogonThrottle> logon_throttle() override;
    bool shared_by_instances() const override { return false; }
    bool run_periodic(const std::string& job, std::chrono::seconds period,
                      const std::function<void()>& work) override;

    std::vector<Template> templates(std::int64_t context_id) override;
    std::optional<Template> find_template(std::int64_t context_id, int code) override;
    // Goes from an origin and destination pair to a template code, which find_template then takes
    // with the same context_id. nullopt means there is no code to look up.
    std::optional<int> template_for(std::int64_t context_id, const std::string& origin,
                                    const std::string& destination) override;

private:
    std::optional<std::int64_t> context_id(const std::string& name);
    // Takes the context's id, not its name, so context_id has to succeed first. A login identifies
    // a user only together with its context.
    std::optional<std::int64_t> user_id(std::int64_t context, const std::string& login);
    // 0 with id set, 72 (no such context) or 36 (no such user).
    int existing_user(const std::string& context, const std::string& login, std::int64_t& id);
    // The row of a file, inside a transaction the caller holds.
    bool insert_row(const NewFile& file, std::int64_t& isn, std::int64_t& control);
    std::vector<StoredFile> select_files(const std::string& where,
                                         const std::vector<SqlValue>& values,
                                         std::int64_t viewer_user);

    // Recursive, so a method that already holds the lock can call another that takes it on the
    // same thread; with a plain std::mutex that second lock would be undefined behaviour,
    // typically a deadlock.
    std::recursive_mutex mutex_;
    Database db_;
    // Stays false until the schema is known to be ready, so a construction that stops short of
    // that leaves ok() false.
    bool schema_ok_ = false;
    LocalJobRuns jobs_;
};

} // namespace qorvex::server
