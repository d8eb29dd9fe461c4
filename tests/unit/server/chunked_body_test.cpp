#include <gtest/gtest.h>

#include "server/chunked_body.h"

namespace qorvex::server {
namespace {

struct Decoded {
    std::string data;
    bool done = false;
    bool bad = false;
    bool too_long = false;
    std::size_t used = 0;
    ChunkedFraming framing{0};
};

// Feeds body the way the body reader does, piece bytes at a time: framing to the framing,
// chunk data taken past it.
Decoded decode(std::string_view body, std::size_t piece, std::int64_t limit = 1 << 20) {
    Decoded d;
    d.framing = ChunkedFraming(limit);
    std::size_t at = 0;
    while (at < body.size() && !d.framing.done() && !d.framing.bad()) {
        std::string_view next = body.substr(at, piece);
        if (d.framing.data_left() > 0) {
            auto n =
                std::min<std::size_t>(next.size(), static_cast<std::size_t>(d.framing.data_left()));
            d.data.append(next.substr(0, n));
            d.framing.took_data(n);
            at += n;
        } else {
            at += d.framing.feed(next);
        }
    }
    d.done = d.framing.done();
    d.bad = d.framing.bad();
    d.too_long = d.framing.too_long();
    d.used = at;
    return d;
}

TEST(ChunkedFraming, DecodesDataAndTrailerWhateverThePieces) {
    const std::string body = "5\r\nhello\r\n0A\r\n, chunked!\r\n1\r\n.\r\n0\r\n"
                             "Quorvanel-Sha256: abc\r\nX-Other:  two words \r\n\r\n";
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u, 4096u}) {
        auto d = decode(body + "NEXT REQUEST", piece);
        ASSERT_TRUE(d.done) << piece << " " << d.framing.problem();
        EXPECT_EQ(d.data, "hello, chunked!.") << piece;
        EXPECT_EQ(d.framing.data_total(), 16);
        EXPECT_EQ(d.used, body.size()) << "stops at the end of the body";
        ASSERT_EQ(d.framing.trailers().size(), 2u);
        EXPECT_EQ(d.framing.trailers()[0].first, "quorvanel-sha256");
        EXPECT_EQ(d.framing.trailers()[0].second, "abc");
        EXPECT_EQ(d.framing.trailers()[1].second, "two words");
    }
    auto empty = decode("0\r\n\r\n", 1);
    EXPECT_TRUE(empty.done);
    EXPECT_TRUE(empty.data.empty());
}

TEST(ChunkedFraming, RefusesWhatIsNotStrictFraming) {
    const std::string big_trailer = "0\r\nX: " + std::string(max_trailer_bytes, 'a') + "\r\n\r\n";
    std::string many_fields = "0\r\n";
    for (std::size_t i = 0; i <= max_trailer_fields; ++i) {
        many_fields += "X: y\r\n";
    }
    const std::string bad[] = {
        "5;name=value\r\nhello\r\n0\r\n\r\n",      // chunk extension
        "5\nhello\r\n0\r\n\r\n",                   // bare LF
        "\r\nhello\r\n0\r\n\r\n",                  // no size
        "-5\r\nhello\r\n0\r\n\r\n",                // not hex
        " 5\r\nhello\r\n0\r\n\r\n",                // blank before the size
        "00000000000000005\r\nhello\r\n0\r\n\r\n", // 17 digits
        "5\r\nhello!\r\n0\r\n\r\n",                // data longer than its size
        "5\r\nhello\r\n0\r\nNoColon\r\n\r\n",      // malformed trailer line
        "5\r\nhello\r\n0\r\nX: a\x01z\r\n\r\n",    // control character in the trailer
        "5\r\nhello\r\n0\r\nX: y\n\r\n",           // bare LF in the trailer
        big_trailer,
        many_fields + "\r\n",
    };
    for (const auto& body : bad) {
        for (std::size_t piece : {1u, 4096u}) {
            auto d = decode(body, piece);
            EXPECT_TRUE(d.bad) << piece << " " << body.substr(0, 40);
            EXPECT_FALSE(d.done);
            EXPECT_FALSE(d.too_long);
        }
    }
}

TEST(ChunkedFraming, NeverCarriesMoreThanItsLimit) {
    // A size beyond the limit is refused before its data is read, whatever its width.
    for (std::string size_line : {"B", "ffffffffffffffff", "8000000000000000"}) {
        auto d = decode("5\r\nhello\r\n" + size_line + "\r\n", 4096, 15);
        EXPECT_TRUE(d.bad && d.too_long) << size_line;
        EXPECT_EQ(d.data, "hello");
    }
    auto exact = decode("5\r\nhello\r\nA\r\n0123456789\r\n0\r\n\r\n", 4096, 15);
    EXPECT_TRUE(exact.done);

    // A lower limit set once the announced size is known counts what already arrived.
    ChunkedFraming f(1 << 20);
    f.feed("8\r\n");
    f.set_limit(4);
    EXPECT_TRUE(f.bad() && f.too_long());
}

} // namespace
} // namespace qorvex::server
