#pragma once

// The memory one libssh2 session allocates. libssh2 allocates a block of about 30 KiB for every
// SFTP write request it builds and frees it when the request is acknowledged; from the C heap
// such a burst lands at the top of the heap, so freeing it hands the pages back to the system
// and the next burst faults them in again, which cost an upload more than its encryption.
// Blocks of that order are kept for reuse instead; every other size goes to the C heap.

#include <cstddef>
#include <vector>

namespace qorvex::transports {

class SshBlockPool {
public:
    SshBlockPool();
    ~SshBlockPool();
    SshBlockPool(const SshBlockPool&) = delete;
    SshBlockPool& operator=(const SshBlockPool&) = delete;

    void* allocate(std::size_t size);
    void* reallocate(void* block, std::size_t size);
    void release(void* block);

private:
    std::vector<void*> spare_; // whole pooled blocks, header included
};

} // namespace qorvex::transports
