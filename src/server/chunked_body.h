#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvex::server {

inline constexpr std::size_t max_chunk_size_digits = 16;
inline constexpr std::size_t max_trailer_bytes = 4096;
inline constexpr std::size_t max_trailer_fields = 16;

// The framing of a "Transfer-Encoding: chunked" body: what comes between the chunks' data. Fed
// by the reader of the body, which takes the data itself straight from the connection.
// Strict and bounded: a chunk size is 1 to 16 hex digits with no extension, every line ends in
// CR LF, the trailer holds at most 16 fields in at most 4 KiB, and the data may not pass limit.
class ChunkedFraming {
public:
    explicit ChunkedFraming(std::int64_t limit) : limit_(limit) {}
    // A new limit, usually smaller once the body's announced size is known.
    void set_limit(std::int64_t limit);

    // Bytes of the current chunk's data still to come before the next framing.
    std::int64_t data_left() const { return data_left_; }
    // The reader took n bytes of data (at most data_left()).
    void took_data(std::size_t n);
    // Consumes framing from the front of text, up to where chunk data starts, the body ends or a
    // fault is found; a line cut at the end of text is kept for the next call. Returns the count
    // of bytes consumed.
    std::size_t feed(std::string_view text);

    bool done() const { return state_ == State::done; }
    bool bad() const { return state_ == State::bad; }
    // The fault was a chunk that would carry the data past limit.
    bool too_long() const { return too_long_; }
    const std::string& problem() const { return problem_; }
    std::int64_t data_total() const { return total_; }
    // The trailer's fields, names lower-cased, in arrival order.
    const std::vector<std::pair<std::string, std::string>>& trailers() const { return trailers_; }

private:
    enum class State { size_line, data, data_end, trailer, done, bad };

    void line_complete();
    void fail(const char* why);

    std::int64_t limit_;
    State state_ = State::size_line;
    std::string line_;
    std::int64_t data_left_ = 0;
    std::int64_t total_ = 0;
    std::size_t trailer_bytes_ = 0;
    bool too_long_ = false;
    std::string problem_;
    std::vector<std::pair<std::string, std::string>> trailers_;
};

} // namespace qorvex::server
