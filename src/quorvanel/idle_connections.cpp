/*
 * Keeps libcurl handles of finished sessions for a short time, so the next session for the same
 * service can go on with an open connection. take_handles removes a matching pair from the list or
 * makes a new one, and give_back_handles puts a pair in; while a session holds a pair, the list
 * does not contain it. A background thread closes pairs that nobody fetched. The list and the stop
 * flag are shared under one mutex, while connections are closed with it released.
 */
#include "quorvanel/idle_connections.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qorvex::quorvanel {

namespace {

using Clock = std::chrono::steady_clock;

// Enough for the agent's slots. A kept connection is closed after kKeptFor, long before the
// service's own idle watchdog (a minute) would, so idle agents hold none of its connections.
constexpr std::size_t kKept = 4;
constexpr std::chrono::seconds kKeptFor{3};

struct Idle {
    std::string service;
    CurlHandles handles;
    Clock::time_point since;
};

// The easy handle goes first, because libcurl refuses to free a share that is still in use.
void release(const CurlHandles& handles) {
    curl_easy_cleanup(handles.curl);
    curl_share_cleanup(handles.share);
}

CurlHandles new_handles() {
    CurlHandles handles;
    handles.share = curl_share_init();
    if (handles.share != nullptr) {
        // No lock callbacks are set on the share, so a pair may serve only one thread at a time.
        curl_share_setopt(handles.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(handles.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    handles.curl = curl_easy_init();
    return handles;
}

class Keeper {
public:
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;
    static Keeper& instance() {
        static Keeper keeper;
        return keeper;
    }

    CurlHandles take(const std::string& service) {
        CurlHandles found;
        {
            std::lock_guard lock(mutex_);
            // The most recently kept one: its connection is the least likely to be gone.
            for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
                // The age is checked here too, since the closing thread may not have woken up yet.
                if (it->service == service && Clock::now() - it->since <= kKeptFor) {
                    found = it->handles;
                    // A reverse iterator's base lies one element further on, so next comes first:
                    // for the last of three entries, it.base() is end() and next(it).base() is the
                    // third.
                    idle_.erase(std::next(it).base());
                    break;
                }
            }
        }
        return found.curl != nullptr ? found : new_handles();
    }

    void give_back(const std::string& service, CurlHandles handles) {
        if (handles.curl == nullptr || handles.share == nullptr) {
            release(handles);
            return;
        }
        // Closing a connection can take time on the network, so pairs pushed out, such as the
        // oldest when a fifth arrives, are released after the lock is gone.
        std::vector<Idle> extra;
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(Idle{service, handles, Clock::now()});
            while (idle_.size() > kKept) {
                extra.push_back(std::move(idle_.front()));
                idle_.erase(idle_.begin());
            }
            if (!closer_.joinable()) {
                closer_ = std::thread([this] { close_stale(); });
            }
        }
        changed_.notify_one();
        for (const Idle& gone : extra) {
            release(gone.handles);
        }
    }

private:
    Keeper() = default;
    // The thread must have ended before the list is walked here without the lock.
    ~Keeper() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_one();
        if (closer_.joinable()) {
            closer_.join();
        }
        for (const Idle& gone : idle_) {
            release(gone.handles);
        }
    }

    // Closes every connection kept longer than kKeptFor, so none is left open on the service
    // when no further control comes.
    void close_stale() {
        std::unique_lock lock(mutex_);
        while (!closing_) {
            if (idle_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto oldest =
                std::min_element(idle_.begin(), idle_.end(),
                                 [](const Idle& a, const Idle& b) { return a.since < b.since; });
            // May wake early for a new entry, for closing or for no reason; if nothing is old
            // enough yet, the loop computes the time anew. A pair kept at second 10 falls due at
            // 13.
            changed_.wait_until(lock, oldest->since + kKeptFor);
            std::vector<Idle> stale;
            const Clock::time_point now = Clock::now();
            for (auto it = idle_.begin(); it != idle_.end();) {
                if (now - it->since >= kKeptFor) {
                    stale.push_back(std::move(*it));
                    it = idle_.erase(it);
                } else {
                    ++it;
                }
            }
            lock.unlock();
            for (const Idle& gone : stale) {
                release(gone.handles);
            }
            // The top of the loop reads closing_ and idle_ again, which needs the lock.
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Idle> idle_;
    bool closing_ = false;
    std::thread closer_;
};

} // namespace

CurlHandles take_handles(const std::string& service) {
    return Keeper::instance().take(service);
}

void give_back_handles(const std::string& service, CurlHandles handles) {
    Keeper::instance().give_back(service, handles);
}

} // namespace qorvex::quorvanel
