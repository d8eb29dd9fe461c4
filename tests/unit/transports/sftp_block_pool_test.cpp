/*
 * Checks that the block pool keeps contents when a block is resized, and that it reuses released
 * blocks without sharing ones still in use. Each test owns its pool and returns its blocks before
 * the pool goes away.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "transports/ftp/sftp_block_pool.h"

namespace qorvex::transports {
namespace {

// Byte i depends only on i, so patterns of different sizes share the same beginning and a kept
// prefix can be compared with either.
std::string pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + i % 23);
    }
    return text;
}

TEST(SshBlockPool, ReallocationKeepsTheBytesAcrossEverySize) {
    SshBlockPool pool;
    // small (C heap) -> pooled -> pooled again -> large (C heap) -> small
    const std::size_t sizes[] = {100, 20000, 38000, 100000, 50};
    void* block = pool.reallocate(nullptr, sizes[0]);
    std::memcpy(block, pattern(sizes[0]).data(), sizes[0]);
    for (std::size_t i = 1; i < std::size(sizes); ++i) {
        block = pool.reallocate(block, sizes[i]);
        ASSERT_NE(block, nullptr);
        // Only the smaller of the two sizes survives: growing from 100 to 20000 keeps 100 bytes,
        // shrinking from 100000 to 50 keeps 50.
        const std::size_t kept = std::min(sizes[i - 1], sizes[i]);
        EXPECT_EQ(std::string(static_cast<char*>(block), kept), pattern(sizes[i]).substr(0, kept))
            << sizes[i];
        std::memcpy(block, pattern(sizes[i]).data(), sizes[i]);
    }
    pool.release(block);
    pool.release(nullptr);
}

TEST(SshBlockPool, AReleasedRequestBlockServesTheNextOne) {
    SshBlockPool pool;
    void* first = pool.allocate(30025);
    void* small = pool.allocate(64);
    pool.release(first);
    // 17000 bytes fit in the released 30025-byte block, so the same address comes back.
    void* second = pool.allocate(17000);
    EXPECT_EQ(second, first);
    // A block still in use is never handed out twice.
    void* third = pool.allocate(30025);
    EXPECT_NE(third, second);
    // first is left out because it is the same block as second.
    for (void* block : {small, second, third}) {
        pool.release(block);
    }
}

} // namespace
} // namespace qorvex::transports
