#include "transports/ftp/sftp_block_pool.h"

#include <cstdlib>
#include <cstring>

namespace qorvex::transports {

namespace {

// Each block starts with its usable size, padded so that what follows stays aligned.
constexpr std::size_t kHeader = alignof(std::max_align_t);
// The sizes pooled: an SFTP write request of 30000 bytes and its framing, or a received packet
// of up to one SSH channel packet; smaller ones are cheap for the C heap.
constexpr std::size_t kPooledMin = 16 * 1024;
constexpr std::size_t kPooledSize = 40 * 1024;
// About what a 2 MiB channel window keeps in flight, with room to spare.
constexpr std::size_t kMaxSpare = 128;

std::size_t& size_of(void* block) {
    return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader);
}

} // namespace

SshBlockPool::SshBlockPool() {
    spare_.reserve(kMaxSpare); // release() runs inside libssh2 and must not throw
}

SshBlockPool::~SshBlockPool() {
    for (void* raw : spare_) {
        std::free(raw);
    }
}

void* SshBlockPool::allocate(std::size_t size) {
    const bool pooled = size >= kPooledMin && size <= kPooledSize;
    void* raw = nullptr;
    if (pooled && !spare_.empty()) {
        raw = spare_.back();
        spare_.pop_back();
    } else {
        raw = std::malloc(kHeader + (pooled ? kPooledSize : size));
        if (raw == nullptr) {
            return nullptr;
        }
    }
    void* block = static_cast<char*>(raw) + kHeader;
    size_of(block) = pooled ? kPooledSize : size;
    return block;
}

void* SshBlockPool::reallocate(void* block, std::size_t size) {
    if (block == nullptr) {
        return allocate(size);
    }
    const std::size_t old_size = size_of(block);
    if (old_size == kPooledSize && size >= kPooledMin && size <= kPooledSize) {
        return block;
    }
    void* moved = allocate(size);
    if (moved != nullptr) {
        std::memcpy(moved, block, old_size < size ? old_size : size);
        release(block);
    }
    return moved;
}

void SshBlockPool::release(void* block) {
    if (block == nullptr) {
        return;
    }
    void* raw = static_cast<char*>(block) - kHeader;
    if (size_of(block) == kPooledSize && spare_.size() < kMaxSpare) {
        spare_.push_back(raw);
        return;
    }
    std::free(raw);
}

} // namespace qorvex::transports
