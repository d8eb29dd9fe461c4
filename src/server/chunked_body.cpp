/*
 * Parses what stands between chunks as a state machine, while the caller reads the chunk data
 * itself. feed() gathers a line up to its LF and line_complete() moves on: size line, data, the
 * line end after it, the next size line, until a zero size leads to the trailer and an empty line
 * ends the body. The caller alternates feed() and took_data(); after a fault feed() consumes
 * nothing more.
 */
#include "server/chunked_body.h"

#include "server/http_request.h"
#include "shared/text_hex.h"

namespace qorvex::server {

void ChunkedFraming::fail(const char* why) {
    state_ = State::bad;
    problem_ = why;
}

// Counts the rest of the current chunk too: 600 bytes taken and 500 to come fail a limit of 1000.
// This keeps limit_ - total_ from going negative in line_complete().
void ChunkedFraming::set_limit(std::int64_t limit) {
    limit_ = limit;
    if (total_ + data_left_ > limit_) {
        too_long_ = true;
        fail("body longer than announced");
    }
}

void ChunkedFraming::took_data(std::size_t n) {
    data_left_ -= static_cast<std::int64_t>(n);
    total_ += static_cast<std::int64_t>(n);
    if (data_left_ == 0 && state_ == State::data) {
        state_ = State::data_end;
    }
}

std::size_t ChunkedFraming::feed(std::string_view text) {
    std::size_t used = 0;
    while (used < text.size() &&
           (state_ == State::size_line || state_ == State::data_end || state_ == State::trailer)) {
        char c = text[used++];
        if (c != '\n') {
            line_.push_back(c);
            // The longest lines allowed, with their CR: a chunk size and a whole trailer.
            std::size_t longest = state_ == State::trailer     ? max_trailer_bytes
                                  : state_ == State::size_line ? max_chunk_size_digits + 1
                                                               : 1;
            // Tested before the LF arrives, so a line without an end cannot grow line_ without
            // bound.
            if (line_.size() > longest) {
                fail(state_ == State::trailer ? "trailer too large" : "malformed chunk framing");
            }
            continue;
        }
        if (line_.empty() || line_.back() != '\r') {
            fail("bare LF in chunk framing");
            break;
        }
        line_.pop_back();
        line_complete();
        line_.clear();
    }
    return used;
}

void ChunkedFraming::line_complete() {
    switch (state_) {
    case State::size_line: {
        if (line_.empty()) {
            fail("malformed chunk size");
            return;
        }
        std::uint64_t size = 0;
        for (char c : line_) {
            int digit = hex_digit_value(c);
            if (digit < 0) {
                fail("malformed chunk size");
                return;
            }
            // feed() lets at most 16 digits through, 64 bits in all, so this cannot overflow.
            size = size * 16 + static_cast<std::uint64_t>(digit);
        }
        // Subtracting avoids the overflow that adding a huge size to total_ could cause. With
        // limit 1000 and 600 taken, "1f4" (500) exceeds the 400 left.
        if (size > static_cast<std::uint64_t>(limit_ - total_)) {
            too_long_ = true;
            fail("body longer than announced");
            return;
        }
        data_left_ = static_cast<std::int64_t>(size);
        state_ = size == 0 ? State::trailer : State::data;
        return;
    }
    case State::data_end:
        if (!line_.empty()) {
            fail("chunk data longer than its size");
            return;
        }
        state_ = State::size_line;
        return;
    case State::trailer: {
        if (line_.empty()) {
            state_ = State::done;
            return;
        }
        // The 2 restores the CR LF that feed() stripped.
        trailer_bytes_ += line_.size() + 2;
        if (trailer_bytes_ > max_trailer_bytes || trailers_.size() >= max_trailer_fields) {
            fail("trailer too large");
            return;
        }
        std::string name, value, why;
        if (!parse_header_line(line_, name, value, why)) {
            state_ = State::bad;
            problem_ = "trailer: " + why;
            return;
        }
        trailers_.emplace_back(std::move(name), std::move(value));
        return;
    }
    default:
        return;
    }
}

} // namespace qorvex::server
