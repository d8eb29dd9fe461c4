#include "server/listing_waits.h"

#include <algorithm>

namespace qorvex::server {

namespace {

// Commits kept for the listings between their query and their hold: a few milliseconds' worth
// on a busy service; a listing that began before the oldest of them looks again.
constexpr std::size_t kept_commits = 256;

} // namespace

std::uint64_t ListingWaits::sequence() const {
    std::lock_guard lock(mutex_);
    return sequence_;
}

bool ListingWaits::sees(const Held& h, std::int64_t context_id, const std::string& recipient) {
    return h.context_id == context_id &&
           std::find(h.recipients.begin(), h.recipients.end(), recipient) != h.recipients.end();
}

ListingWaits::Hold ListingWaits::hold(const void* owner, Held held, std::uint64_t seen) {
    Release replaced;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return Hold::refused;
        }
        if (sequence_ > seen) {
            if (recent_.empty() || recent_.front().sequence > seen + 1) {
                return Hold::missed;
            }
            for (const Commit& c : recent_) {
                if (c.sequence > seen && sees(held, c.context_id, c.recipient)) {
                    return Hold::missed;
                }
            }
        }
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            if (it->first != owner && it->second.key == held.key) {
                // An agent that gave up on its listing (a cut, a restart of its session) asks
                // again on a new connection: the old one is answered rather than kept.
                replaced = std::move(it->second.release);
                held_.erase(it);
                break;
            }
        }
        if (!replaced && held_.size() >= limit_ && held_.find(owner) == held_.end()) {
            return Hold::refused;
        }
        held_[owner] = std::move(held);
    }
    if (replaced) {
        replaced(true);
    }
    return Hold::held;
}

void ListingWaits::drop(const void* owner) {
    std::lock_guard lock(mutex_);
    held_.erase(owner);
}

void ListingWaits::release_where(const std::function<bool(const Held&)>& match, bool final) {
    std::vector<Release> due;
    {
        std::lock_guard lock(mutex_);
        for (auto it = held_.begin(); it != held_.end();) {
            if (match(it->second)) {
                due.push_back(std::move(it->second.release));
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& release : due) {
        release(final);
    }
}

void ListingWaits::file_committed(std::int64_t context_id, const std::string& recipient) {
    {
        std::lock_guard lock(mutex_);
        recent_.push_back(Commit{++sequence_, context_id, recipient});
        if (recent_.size() > kept_commits) {
            recent_.pop_front();
        }
    }
    release_where([&](const Held& h) { return sees(h, context_id, recipient); }, false);
}

void ListingWaits::recheck_all() {
    release_where([](const Held&) { return true; }, false);
}

void ListingWaits::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    release_where([](const Held&) { return true; }, true);
}

std::size_t ListingWaits::held() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

} // namespace qorvex::server
