#include "quorvanel/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "quorvanel/digest.h"

namespace qorvex::quorvanel {

namespace {

constexpr std::size_t block_bytes = 1 << 20;
// With blocks of 1 MiB, at most 4 MiB of file data is held, however far the caller falls behind.
constexpr std::size_t block_count = 4;

struct Block {
    std::vector<char> bytes;
    std::size_t filled = 0;
};

} // namespace

struct ReadAheadHasher::Impl {
    platform::ReadOnlyFile in;
    std::int64_t size = 0;
    Sha256 hash;
    std::string digest;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> free_blocks;
    std::deque<Block> full_blocks;
    bool reader_done = false;
    bool read_failed = false;
    bool stopping = false;
    std::thread reader;

    // The consumer's current block and how much of it was handed out.
    Block current;
    std::size_t taken = 0;

    void read_loop();
};

void ReadAheadHasher::Impl::read_loop() {
    std::int64_t left = size;
    bool ok = true;
    while (left > 0) {
        Block block;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return !free_blocks.empty() || stopping; });
            if (stopping) {
                return;
            }
            block = std::move(free_blocks.front());
            free_blocks.pop_front();
        }
        auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(block.bytes.size())));
        block.filled = 0;
        while (block.filled < want) {
            const std::int64_t got =
                in.read(block.bytes.data() + block.filled, want - block.filled);
            if (got <= 0) {
                break;
            }
            block.filled += static_cast<std::size_t>(got);
        }
        hash.update(block.bytes.data(), block.filled);
        left -= static_cast<std::int64_t>(block.filled);
        // A file that shrank since its size was taken ends early.
        ok = block.filled == want;
        std::lock_guard lock(mutex);
        full_blocks.push_back(std::move(block));
        changed.notify_all();
        if (!ok) {
            break;
        }
    }
    std::lock_guard lock(mutex);
    digest = ok ? hash.hex_digest() : std::string();
    read_failed = !ok;
    reader_done = true;
    changed.notify_all();
}

ReadAheadHasher::ReadAheadHasher(platform::ReadOnlyFile file, std::int64_t size)
    : impl_(std::make_unique<Impl>()) {
    impl_->in = std::move(file);
    impl_->size = size;
    if (!impl_->in.is_open()) {
        impl_->read_failed = true;
        impl_->reader_done = true;
        return;
    }
    for (std::size_t i = 0; i < block_count; ++i) {
        impl_->free_blocks.push_back(Block{std::vector<char>(block_bytes), 0});
    }
    impl_->reader = std::thread([impl = impl_.get()] { impl->read_loop(); });
}

ReadAheadHasher::~ReadAheadHasher() {
    {
        std::lock_guard lock(impl_->mutex);
        // Releases a reader that waits for a free block. It must be joined before Impl goes,
        // because it uses Impl and destroying a joinable thread ends the program.
        impl_->stopping = true;
        impl_->changed.notify_all();
    }
    if (impl_->reader.joinable()) {
        impl_->reader.join();
    }
}

// May return less than capacity before the end of the file. Zero, for a capacity above zero, means
// the end or a failure, which failed() tells apart.
std::size_t ReadAheadHasher::read(char* data, std::size_t capacity) {
    auto& s = *impl_;
    std::size_t given = 0;
    while (given < capacity) {
        if (s.taken == s.current.filled) {
            std::unique_lock lock(s.mutex);
            if (!s.current.bytes.empty()) {
                s.current.filled = s.taken = 0;
                s.free_blocks.push_back(std::move(s.current));
                // Marks the consumer as holding no block, so that the next pass does not hand the
                // same one back twice.
                s.current = Block{};
                s.changed.notify_all();
            }
            // Hands out what it has rather than wait when something is already given.
            if (given > 0 && s.full_blocks.empty()) {
                break;
            }
            s.changed.wait(lock, [&s] { return !s.full_blocks.empty() || s.reader_done; });
            if (s.full_blocks.empty()) {
                break;
            }
            s.current = std::move(s.full_blocks.front());
            s.full_blocks.pop_front();
            continue;
        }
        std::size_t n = std::min(capacity - given, s.current.filled - s.taken);
        std::memcpy(data + given, s.current.bytes.data() + s.taken, n);
        s.taken += n;
        given += n;
    }
    if (given == 0) {
        std::lock_guard lock(s.mutex);
        if (s.read_failed) {
            return 0;
        }
    }
    return given;
}

bool ReadAheadHasher::failed() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->read_failed;
}

// Call it after reading to the end: a file above 4 MiB needs its blocks returned before the reader
// can finish. The result is empty after a failure.
std::string ReadAheadHasher::hex_digest() {
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait(lock, [this] { return impl_->reader_done; });
    return impl_->digest;
}

} // namespace qorvex::quorvanel
