/*
 * Runs files through a reader that hands out their bytes while hashing them, and compares both the
 * bytes and the digest with the known content. The reader is given an open file and an announced
 * size, is read until it returns zero, and is then asked for its failure state or digest.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "quorvanel/digest.h"
#include "quorvanel/read_ahead.h"
#include "support/patterned_bytes.h"
#include "support/temp_dir.h"

namespace qorvex::quorvanel {
namespace {

using test::patterned;

// The result of opening is dropped on purpose: a file that could not be opened shows up later as
// failed() on the reader.
platform::ReadOnlyFile opened(const std::string& path) {
    platform::ReadOnlyFile file;
    platform::open_untrusted(path, file);
    return file;
}

// Everything the reader hands out, asking capacity bytes at a time.
std::string drain(ReadAheadHasher& r, std::size_t capacity) {
    // A read may return fewer bytes than asked, so only the first n of the reused buffer count.
    // Zero ends the loop for a complete file and for a failure alike, which is why callers also
    // look at failed().
    std::string out, piece(capacity, '\0');
    while (std::size_t n = r.read(piece.data(), piece.size())) {
        out.append(piece, 0, n);
    }
    return out;
}

TEST(ReadAheadHasher, HandsOutTheFileInOrderWithItsHash) {
    test::TempDir dir;
    // Several read-ahead blocks and a part of one, in pieces that straddle them.
    const std::string content = patterned((5 << 20) + 12345);
    // The unnamed stream is closed at the end of this statement, so the content is on file before
    // the reader opens it.
    std::ofstream(dir.file("f.bin"), std::ios::binary) << content;
    for (std::size_t capacity : {std::size_t{1000}, std::size_t{512} << 10, std::size_t{3} << 20}) {
        ReadAheadHasher r(opened(dir.file("f.bin")), static_cast<std::int64_t>(content.size()));
        ASSERT_FALSE(r.failed());
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of content.
        EXPECT_TRUE(drain(r, capacity) == content) << capacity;
        EXPECT_FALSE(r.failed());
        EXPECT_EQ(r.hex_digest(), sha256_hex(content)) << capacity;
    }
    // Only the announced size, should the file have grown.
    ReadAheadHasher first(opened(dir.file("f.bin")), 100);
    EXPECT_EQ(drain(first, 4096), content.substr(0, 100));
    EXPECT_EQ(first.hex_digest(), sha256_hex(content.substr(0, 100)));

    std::ofstream(dir.file("empty.bin"), std::ios::binary).close();
    ReadAheadHasher empty(opened(dir.file("empty.bin")), 0);
    EXPECT_TRUE(drain(empty, 10).empty());
    EXPECT_EQ(empty.hex_digest(), sha256_hex(""));
}

TEST(ReadAheadHasher, ReportsAFileShorterThanAnnouncedOrMissing) {
    test::TempDir dir;
    const std::string content = patterned(3 << 20);
    std::ofstream(dir.file("f.bin"), std::ios::binary) << content;
    // Ten bytes more are announced than exist: the 3 MiB present are still handed out, and the
    // shortfall is reported as a failure.
    ReadAheadHasher shrunk(opened(dir.file("f.bin")),
                           static_cast<std::int64_t>(content.size()) + 10);
    EXPECT_TRUE(drain(shrunk, 65536) == content);
    EXPECT_TRUE(shrunk.failed());

    ReadAheadHasher missing(opened(dir.file("none.bin")), 10);
    EXPECT_TRUE(missing.failed());
    char c = 0;
    EXPECT_EQ(missing.read(&c, 1), 0u);

    // Dropped before the end: the reading thread stops with it.
    ReadAheadHasher dropped(opened(dir.file("f.bin")), static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(dropped.read(&c, 1), 1u);
}

} // namespace
} // namespace qorvex::quorvanel
