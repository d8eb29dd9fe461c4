/*
 * Declares the metadata store whose state lives in PostgreSQL tables, with its operations reached
 * through the MetadataStore interface. Names are looked up first, and the ids found are what the
 * file, membership and template calls take. The purge calls work as a sequence: rows are marked
 * purged, their contents are listed, and each row is marked discarded before its content goes.
 * Sessions and logon throttling are handed out as separate objects.
 */
#pragma once

#include <string>

#include "server/metadata_store.h"
#include "server/pg_db.h"

namespace qorvex::server {

// The notification channel of committed files; the payload is "CONTEXT_ID:RECIPIENT".
inline constexpr const char* kCommitChannel = "quorvanel_files";

// The store on a PostgreSQL server, which several service instances share. Each operation runs
// on a pooled connection; what must be atomic across instances is one transaction, with the
// isolation and row locks named beside it. The schema is created by `quorvaneld admin`.
class PostgresMetadataStore final : public MetadataStore {
public:
    PostgresMetadataStore(const std::string& conninfo, std::size_t connections);
    // Connected, and the database holds this build's schema version; else error() says why.
    bool ok() const { return ok_; }
    // A reference into this object: copy the text if it must outlive the store.
    const std::string& error() const { return error_; }

    // Sends payload on the commit channel through the store's own connections, as a commit's
    // notification travels.
    bool notify(const std::string& payload);

    bool ping() override;
    std::string unready_reason() override;
    // Schema step 6 made control-number sequences only for the contexts it found, so a context
    // added later needs its own.
    int create_context(const std::string& name) override;
    int add_user(const std::string& context, const std::string& login, const std::string& full_name,
                 const std::string& password_hash) override;
    // PostgresSessionStore::find reads the stored hash on each lookup, so a change is seen by
    // sessions already open.
    int set_password(const std::string& context, const std::string& login,
                     const std::string& password_hash) override;
    // members references users without a cascade, so membership rows must go before the user's row
    // can.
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

    // False is no promise: another instance may insert the same file next, and then the unique
    // index files_unpurged refuses the second row.
    bool has_duplicate(std::int64_t context_id, const std::string& name, const std::string& sha256,
                       const Principal& destination) override;
    // isn is unique over all contexts, while control comes from the context's own sequence, which
    // may leave gaps when an upload fails.
    int insert_file(const NewFile& file, std::int64_t& isn, std::int64_t& control) override;
    std::optional<StoredFile> get_file(std::int64_t isn, std::int64_t viewer_user) override;
    std::vector<StoredFile> query(const Viewer& viewer, const quorvanel::QueryFilter& filter,
                                  std::int64_t after_isn, int limit) override;
    std::int64_t count(const Viewer& viewer, const quorvanel::QueryFilter& filter) override;
    std::vector<StoredFile> context_files(std::int64_t context_id) override;
    std::vector<std::string> context_names() override;
    std::vector<UserRow> context_users(std::int64_t context_id) override;

    int mark_received(std::int64_t isn, std::int64_t user_id, std::int64_t now,
                      const NewFile* receipt, bool& first) override;
    // A nonzero type takes the row out of files_unpurged, so the same file can be uploaded again.
    int set_purged(std::int64_t isn, int type, const std::string& by, std::int64_t now) override;
    std::int64_t auto_purge(std::int64_t entry_before, std::int64_t now) override;
    std::vector<std::pair<std::int64_t, std::string>>
    contents_to_discard(std::int64_t purged_before) override;
    // run_purge removes the content only after true; on false it leaves the content alone.
    bool content_discarded(std::int64_t isn) override;
    // nullopt and an empty list differ: nullopt stops the sweep, while an empty list tells it that
    // no content is in use.
    std::optional<std::vector<std::string>> content_ids() override;

    // PostgresSessionStore keeps its pool by reference, so one built on pool_ must be destroyed
    // before this store.
    std::unique_ptr<SessionStore> session_store(std::chrono::seconds idle_limit,
                                                std::chrono::seconds absolute_limit) override;
    std::unique_ptr<LogonThrottle> logon_throttle() override;
    bool shared_by_instances() const override { return true; }
    bool run_periodic(const std::string& job, std::chrono::seconds period,
                      const std::function<void()>& work) override;

    std::vector<Template> templates(std::int64_t context_id) override;
    std::optional<Template> find_template(std::int64_t context_id, int code) override;
    std::optional<int> template_for(std::int64_t context_id, const std::string& origin,
                                    const std::string& destination) override;

private:
    PgPool pool_;
    // Starts false, so success has to be recorded explicitly.
    bool ok_ = false;
    std::string error_;
};

} // namespace qorvex::server
