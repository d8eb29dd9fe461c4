#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qorvex::server {

// The listings that found nothing and wait for a file of their recipients. A held listing costs
// no thread and no database connection: it is a connection parked on the I/O thread, and what
// is kept here is how to send it back to a worker to be answered.
class ListingWaits {
public:
    // Sends the held listing back to be served: final true when it is to be answered now
    // whatever it finds (the service drains, or a newer listing of its session replaced it),
    // false when it is only to look again (a file may have come).
    using Release = std::function<void(bool final)>;

    struct Held {
        // The session's token: one listing held per session, the newest.
        std::string key;
        std::int64_t context_id = 0;
        // The logged-on user and its groups, as files name their destination.
        std::vector<std::string> recipients;
        Release release;
    };

    enum class Hold {
        held,
        // To be answered at once: as many as the limit are held already, or the service no
        // longer holds any.
        refused,
        // A file it may see committed since its query began: to look again now.
        missed,
    };

    explicit ListingWaits(std::size_t limit) : limit_(limit) {}

    // Taken before a listing's query: the commits after it are the ones the query may not
    // have seen.
    std::uint64_t sequence() const;
    Hold hold(const void* owner, Held held, std::uint64_t seen);
    // The owner's listing ended on its own (its wait ran out, its client went): nothing is
    // sent back.
    void drop(const void* owner);
    // A file for recipient committed: the listings that may see it look again.
    void file_committed(std::int64_t context_id, const std::string& recipient);
    // Every held listing looks again: where commits elsewhere cannot be heard.
    void recheck_all();
    // The service drains or stops: every held listing is answered now, and none is held again.
    void close();
    std::size_t held() const;

private:
    // Takes the matching entries out under the lock and releases them after it.
    void release_where(const std::function<bool(const Held&)>& match, bool final);

    struct Commit {
        std::uint64_t sequence;
        std::int64_t context_id;
        std::string recipient;
    };
    static bool sees(const Held& held, std::int64_t context_id, const std::string& recipient);

    const std::size_t limit_;
    mutable std::mutex mutex_;
    bool closed_ = false;
    std::map<const void*, Held> held_;
    // The last commits, for the listings whose query ran while they came.
    std::deque<Commit> recent_;
    std::uint64_t sequence_ = 0;
};

} // namespace qorvex::server
