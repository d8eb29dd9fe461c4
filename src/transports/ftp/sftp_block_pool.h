#pragma once

// The memory one libssh2 session allocates. libssh2 allocates a block of about 30 KiB for every
// SFTP write request it builds and frees it when the request is acknowledged; from the C heap
// such a burst lands at the top of the heap, so freeing it hands the pages back to the system
// and the next burst faults them in again, which cost an upload more than its encryption.
// Blocks of that order are kept for reuse instead; every other size goes to the C heap.
//
// The pool also knows every block still handed out: what libssh2 never freed (the handles of a
// session that died under them, which it cannot close without their server) is freed by
// release_all once the session is gone.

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
    // Frees every block still handed out; only once nothing may use them any more.
    void release_all();

    struct Header; // before each block

private:
    void link(Header* header);
    void unlink(Header* header);
    std::vector<void*> spare_; // whole pooled blocks, header included
    Header* live_ = nullptr;   // blocks handed out, most recent first
};

} // namespace qorvex::transports
