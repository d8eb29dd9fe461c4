#include "transports/ftp/sftp_block_pool.h"

#include <cstdlib>
#include <cstring>

namespace qorvex::transports {

// Each block starts with its usable size and its links among the blocks handed out, padded so
// that what follows stays aligned.
struct SshBlockPool::Header {
    std::size_t size;
    Header* previous;
    Header* next;
};

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kHeader = (sizeof(SshBlockPool::Header) + kAlign - 1) / kAlign * kAlign;
// The sizes pooled: an SFTP write request of 30000 bytes and its framing, or a received packet
// of up to one SSH channel packet; smaller ones are cheap for the C heap.
constexpr std::size_t kPooledMin = 16 * 1024;
constexpr std::size_t kPooledSize = 40 * 1024;
// About what a 2 MiB channel window keeps in flight, with room to spare.
constexpr std::size_t kMaxSpare = 128;

SshBlockPool::Header* header_of(void* block) {
    return reinterpret_cast<SshBlockPool::Header*>(static_cast<char*>(block) - kHeader);
}

void* block_of(SshBlockPool::Header* header) {
    return reinterpret_cast<char*>(header) + kHeader;
}

} // namespace

SshBlockPool::SshBlockPool() {
    spare_.reserve(kMaxSpare); // release() runs inside libssh2 and must not throw
}

SshBlockPool::~SshBlockPool() {
    release_all();
    for (void* raw : spare_) {
        std::free(raw);
    }
}

void SshBlockPool::link(Header* header) {
    header->previous = nullptr;
    header->next = live_;
    if (live_ != nullptr) {
        live_->previous = header;
    }
    live_ = header;
}

void SshBlockPool::unlink(Header* header) {
    if (header->previous != nullptr) {
        header->previous->next = header->next;
    } else {
        live_ = header->next;
    }
    if (header->next != nullptr) {
        header->next->previous = header->previous;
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
    auto* header = static_cast<Header*>(raw);
    header->size = pooled ? kPooledSize : size;
    link(header);
    return block_of(header);
}

void* SshBlockPool::reallocate(void* block, std::size_t size) {
    if (block == nullptr) {
        return allocate(size);
    }
    const std::size_t old_size = header_of(block)->size;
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
    Header* header = header_of(block);
    unlink(header);
    if (header->size == kPooledSize && spare_.size() < kMaxSpare) {
        spare_.push_back(header);
        return;
    }
    std::free(header);
}

void SshBlockPool::release_all() {
    while (live_ != nullptr) {
        Header* header = live_;
        live_ = header->next;
        std::free(header);
    }
}

} // namespace qorvex::transports
