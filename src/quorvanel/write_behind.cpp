#include "quorvanel/write_behind.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qorvex::quorvanel {

namespace {

constexpr std::size_t block_bytes = 1 << 20;
// On two cores shared with the service, the receiving thread, the consumer and the service's
// sending thread take turns; 8 blocks let the receiver run ahead through those turns, where 4
// left the cores idle a tenth of a large download (16 did no better than 8).
constexpr std::size_t block_count = 8;

} // namespace

struct WriteBehind::Impl {
    Consumer consumer;
    bool threaded = false;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<char>> free_blocks;
    std::deque<std::vector<char>> full_blocks;
    std::vector<char> filling;
    int failure = 0;
    bool no_more = false;
    bool stopping = false;
    bool consumer_done = false;
    std::thread worker;

    void consume_loop();
    int hand_over(std::unique_lock<std::mutex>& lock);
};

void WriteBehind::Impl::consume_loop() {
    for (;;) {
        std::vector<char> block;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return !full_blocks.empty() || no_more || stopping; });
            if (stopping || full_blocks.empty()) {
                break;
            }
            block = std::move(full_blocks.front());
            full_blocks.pop_front();
        }
        const int code = consumer(block.data(), block.size());
        std::lock_guard lock(mutex);
        block.clear();
        free_blocks.push_back(std::move(block));
        if (code != 0) {
            failure = code;
            break;
        }
        changed.notify_all();
    }
    std::lock_guard lock(mutex);
    consumer_done = true;
    changed.notify_all();
}

// Queues the block being filled and takes a free one in its place; waits for one when all are
// queued. The lock is held on return.
int WriteBehind::Impl::hand_over(std::unique_lock<std::mutex>& lock) {
    full_blocks.push_back(std::move(filling));
    changed.notify_all();
    changed.wait(lock, [this] { return !free_blocks.empty() || consumer_done; });
    if (failure != 0 || consumer_done) {
        filling.clear();
        return failure;
    }
    filling = std::move(free_blocks.front());
    free_blocks.pop_front();
    return 0;
}

WriteBehind::WriteBehind(Consumer consumer, std::int64_t expected_size)
    : impl_(std::make_unique<Impl>()) {
    impl_->consumer = std::move(consumer);
    impl_->threaded = expected_size >= static_cast<std::int64_t>(block_bytes);
    if (!impl_->threaded) {
        return;
    }
    for (std::size_t i = 0; i + 1 < block_count; ++i) {
        impl_->free_blocks.emplace_back().reserve(block_bytes);
    }
    impl_->filling.reserve(block_bytes);
    impl_->worker = std::thread([impl = impl_.get()] { impl->consume_loop(); });
}

WriteBehind::~WriteBehind() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->changed.notify_all();
    }
    if (impl_->worker.joinable()) {
        impl_->worker.join();
    }
}

int WriteBehind::put(const char* data, std::size_t size) {
    auto& s = *impl_;
    if (!s.threaded) {
        if (s.failure == 0 && size > 0) {
            s.failure = s.consumer(data, size);
        }
        return s.failure;
    }
    while (size > 0) {
        if (s.filling.size() == block_bytes) {
            std::unique_lock lock(s.mutex);
            if (const int code = s.hand_over(lock); code != 0 || s.consumer_done) {
                return code;
            }
        }
        const std::size_t n = std::min(size, block_bytes - s.filling.size());
        s.filling.insert(s.filling.end(), data, data + n);
        data += n;
        size -= n;
    }
    std::lock_guard lock(s.mutex);
    return s.failure;
}

int WriteBehind::finish() {
    auto& s = *impl_;
    if (!s.threaded) {
        return s.failure;
    }
    {
        std::unique_lock lock(s.mutex);
        if (!s.filling.empty() && !s.consumer_done) {
            s.full_blocks.push_back(std::move(s.filling));
            s.filling.clear();
        }
        s.no_more = true;
        s.changed.notify_all();
    }
    if (s.worker.joinable()) {
        s.worker.join();
    }
    return s.failure;
}

} // namespace qorvex::quorvanel
