/*
 * Feeds whole request heads as text to parse_request_head and checks which of three answers comes
 * back: complete, incomplete or bad. A complete head fills the request and reports how many bytes
 * it took, so the caller knows where the body begins. Incomplete means that more input may still
 * finish the head, while bad is final. The later tests set the size limits against these answers.
 */
#include <gtest/gtest.h>

#include "server/http_request.h"

namespace qorvex::server {
namespace {

TEST(HttpRequest, ParsesHeadQueryAndLength) {
    std::string text = "POST /v1/files/12/content?purged=1&x=a%20b HTTP/1.1\r\n"
                       "Host: h\r\nContent-Length: 5\r\nAuthorization:  Bearer t \r\n\r\nhello";
    HttpRequest r;
    std::size_t used = 0;
    std::string problem;
    ASSERT_EQ(parse_request_head(text, r, used, problem), HeadStatus::complete) << problem;
    // used ends just past the blank line, so what remains is the body, untouched.
    EXPECT_EQ(text.substr(used), "hello");
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/files/12/content");
    EXPECT_EQ(r.query["purged"], "1");
    EXPECT_EQ(r.query["x"], "a b");
    EXPECT_EQ(r.content_length, 5);
    // The name is found in lower case although it was sent as Authorization, and the blanks around
    // the value are gone.
    EXPECT_EQ(r.header("authorization"), "Bearer t");
    EXPECT_TRUE(r.keep_alive);
}

TEST(HttpRequest, WaitsForTheWholeHead) {
    HttpRequest r;
    std::size_t used = 0;
    std::string problem;
    // The header line has ended but the blank line that closes the head has not come.
    EXPECT_EQ(parse_request_head("GET / HTTP/1.1\r\nHost: h\r\n", r, used, problem),
              HeadStatus::incomplete);
}

TEST(HttpRequest, TakesAChunkedBodyOnlyAsTheOnlyFraming) {
    HttpRequest r;
    std::size_t used = 0;
    std::string problem;
    ASSERT_EQ(parse_request_head("POST /v1/files HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n", r,
                                 used, problem),
              HeadStatus::complete)
        << problem;
    EXPECT_TRUE(r.chunked);
    EXPECT_EQ(r.content_length, 0);
    // A length beside chunked is refused in both orders, so neither header wins by coming first. A
    // list of codings, a repeated header and HTTP/1.0 are refused as well.
    const char* bad[] = {
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
        "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
        "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n",
    };
    for (const char* text : bad) {
        EXPECT_EQ(parse_request_head(text, r, used, problem), HeadStatus::bad) << text;
    }
}

TEST(HttpRequest, RefusesWhatTheControlNeverSends) {
    // Nearly all of these are complete heads, so the answer comes from their content and not from
    // waiting. The very large length still fits in a signed 64-bit integer: it is refused by a
    // bound, not by overflow.
    const char* bad[] = {
        "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: 99999999999999999\r\n\r\n",
        "GET / HTTP/1.1\r\n folded: x\r\n\r\n",
        "GET / HTTP/1.1\r\nBad\x01Name: x\r\n\r\n",
        "GET / HTTP/1.1\r\nName: a\x01z\r\n\r\n",
        "GET /a%00b HTTP/1.1\r\n\r\n",
        "GET /a%zz HTTP/1.1\r\n\r\n",
        "GET http://x/ HTTP/1.1\r\n\r\n",
        "GET / HTTP/2.0\r\n\r\n",
        "get / HTTP/1.1\r\n\r\n",
        "GET  / HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nNoColon\r\n\r\n",
    };
    for (const char* text : bad) {
        // A new request for each text keeps one case from influencing the next.
        HttpRequest r;
        std::size_t used = 0;
        std::string problem;
        EXPECT_EQ(parse_request_head(text, r, used, problem), HeadStatus::bad) << text;
    }
}

TEST(HttpRequest, RefusesOversizedHeads) {
    HttpRequest r;
    std::size_t used = 0;
    std::string problem;
    // The line never ends, yet the answer must be bad: with incomplete, a caller would go on
    // collecting bytes without end.
    std::string endless = "GET / HTTP/1.1\r\nX: " + std::string(max_head_bytes, 'a');
    EXPECT_EQ(parse_request_head(endless, r, used, problem), HeadStatus::bad);
    std::string many = "GET / HTTP/1.1\r\n";
    // The loop runs once more than max_header_lines, giving one line too many.
    for (std::size_t i = 0; i <= max_header_lines; ++i) {
        many += "X: y\r\n";
    }
    EXPECT_EQ(parse_request_head(many + "\r\n", r, used, problem), HeadStatus::bad);
}

TEST(HttpRequest, LetsOnlyTheProtocolDataHeaderPassTheHeadLimit) {
    const std::string start = "POST /v1/files HTTP/1.1\r\n";
    const std::string protocol =
        "Quorvanel-Protocol-Data: " + std::string(max_protocol_data_value, 'A') + "\r\n";
    // The filler leaves 200 bytes of the ordinary limit for the request line and the header names.
    // The protocol header is at its own maximum, so the two fit together only if its value is
    // counted apart.
    const std::string filler = "X: " + std::string(max_head_bytes - 200, 'b') + "\r\n";
    struct Case {
        std::string head;
        HeadStatus status;
    };
    // Order makes no difference to the first two. Without the closing blank line one filler is
    // still incomplete, but two are bad at once. Repeating the protocol header, or making its
    // value four bytes longer, is refused.
    const Case cases[] = {
        {start + filler + protocol + "\r\n", HeadStatus::complete},
        {start + protocol + filler + "\r\n", HeadStatus::complete},
        {start + protocol + filler, HeadStatus::incomplete},
        {start + protocol + filler + filler, HeadStatus::bad},
        {start + protocol + protocol + "\r\n", HeadStatus::bad},
        {start + "Quorvanel-Protocol-Data: " + std::string(max_protocol_data_value + 4, 'A') +
             "\r\n\r\n",
         HeadStatus::bad},
    };
    for (const auto& c : cases) {
        HttpRequest r;
        std::size_t used = 0;
        std::string problem;
        EXPECT_EQ(parse_request_head(c.head, r, used, problem), c.status)
            << c.head.size() << " " << problem;
    }
}

} // namespace
} // namespace qorvex::server
