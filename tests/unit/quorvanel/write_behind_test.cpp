#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "quorvanel/write_behind.h"
#include "support/patterned_bytes.h"

namespace qorvex::quorvanel {
namespace {

using test::patterned;

// Puts body in pieces of `piece` bytes; what the consumer got, and the codes of put and finish.
struct Outcome {
    std::string consumed;
    int put_code = 0;
    int finish_code = 0;
};

Outcome deliver(const std::string& body, std::size_t piece,
                std::size_t fail_after = std::string::npos) {
    Outcome r;
    WriteBehind behind(
        [&](const char* data, std::size_t size) {
            if (r.consumed.size() + size > fail_after) {
                return 77;
            }
            r.consumed.append(data, size);
            return 0;
        },
        static_cast<std::int64_t>(body.size()));
    for (std::size_t at = 0; at < body.size() && r.put_code == 0; at += piece) {
        r.put_code = behind.put(body.data() + at, std::min(piece, body.size() - at));
    }
    r.finish_code = behind.finish();
    return r;
}

TEST(WriteBehind, ConsumesTheBodyInOrder) {
    // On the caller's thread below a block, on the consumer's from one block up; sizes at and
    // around a block and all the blocks kept in flight, pieces that straddle the blocks, and
    // more blocks than are kept in flight.
    constexpr std::size_t block = std::size_t{1} << 20;
    for (std::size_t size : {std::size_t{0}, std::size_t{1000}, block - 1, block, block + 1,
                             8 * block, 8 * block + 1, 9 * block + 12345}) {
        const std::string body = patterned(size);
        for (std::size_t piece : {std::size_t{16384}, std::size_t{3} << 20}) {
            const Outcome r = deliver(body, piece);
            EXPECT_TRUE(r.consumed == body) << size << " " << piece;
            EXPECT_EQ(r.put_code, 0);
            EXPECT_EQ(r.finish_code, 0);
        }
    }
}

TEST(WriteBehind, AFailingConsumerEndsTheBodyWithItsCode) {
    // The large body fails after 4 MiB and goes on far past the blocks the sender may have
    // queued by then, so the sender must hear of the failure while it still puts.
    for (std::size_t size : {std::size_t{1000}, std::size_t{32} << 20}) {
        const std::string body = patterned(size);
        const Outcome r = deliver(body, 16384, size / 8);
        EXPECT_EQ(r.finish_code, 77) << size;
        EXPECT_LE(r.consumed.size(), size / 8);
        // Nothing after the failure reaches the consumer, and the failure reaches the sender.
        EXPECT_TRUE(r.consumed == body.substr(0, r.consumed.size()));
        EXPECT_EQ(r.put_code, 77) << size;
    }
}

TEST(WriteBehind, DroppedBeforeTheEndStopsItsThread) {
    const std::string body = patterned(8 << 20);
    std::atomic<std::size_t> consumed{0};
    {
        WriteBehind behind(
            [&](const char*, std::size_t size) {
                consumed += size;
                return 0;
            },
            static_cast<std::int64_t>(body.size()));
        EXPECT_EQ(behind.put(body.data(), body.size() / 2), 0);
    }
    EXPECT_LE(consumed.load(), body.size() / 2);
}

} // namespace
} // namespace qorvex::quorvanel
