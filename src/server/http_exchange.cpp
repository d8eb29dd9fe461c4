/*
 * Reads the body of one request and writes its answer over a Channel. BodyReader uses up the bytes
 * that arrived with the head before it asks the channel, and either counts down a Content-Length
 * or lets ChunkedFraming find where data begins and ends; once a fault is set, it reads no more.
 * ResponseWriter puts the status line, result code and length before each answer, and gives up
 * keep-alive when a streamed body breaks off. Both note the time of their progress in the activity
 * value they were given.
 */
#include "server/http_exchange.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "quorvanel/result_codes.h"

namespace qorvex::server {

namespace rc = quorvanel::rc;

namespace {

// From the steady clock, so it compares only with other readings of that clock and is no calendar
// time.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Many codes share one status; the exact one travels in the Quorvanel-Code header. A code without
// a case here becomes 400, which blames the request, so a new code for trouble on the server needs
// its own case.
int http_status_for(int code) {
    switch (code) {
    case rc::ok:
    case rc::no_data:
        return 200;
    case rc::access_denied:
    case rc::not_logged_on:
        return 401;
    case rc::no_permission:
    case rc::not_addressed:
    case rc::other_context:
        return 403;
    case rc::unsupported:
    case rc::file_not_found:
    case rc::user_not_found:
    case rc::template_not_found:
    case rc::content_discarded:
        return 404;
    case rc::duplicate:
    case rc::purged:
        return 409;
    case rc::too_many_connections:
        return 503;
    case rc::server_read:
    case rc::server_write:
    case rc::exception:
        return 500;
    default:
        return 400;
    }
}

BodyReader::BodyReader(Channel& channel, std::string& buffer, const HttpRequest& request,
                       std::atomic<std::int64_t>& activity)
    : channel_(channel), buffer_(buffer), remaining_(request.content_length), activity_(activity) {
    // Whether chunks_ is set decides the framing in every method; when it is, remaining_ is not
    // consulted. The cap given here holds until limit sets another.
    if (request.chunked) {
        chunks_ = std::make_unique<ChunkedFraming>(max_body_bytes);
    }
}

void BodyReader::limit(std::int64_t bytes) {
    if (chunks_) {
        chunks_->set_limit(bytes);
        // The framing may turn bad as soon as the limit is set, so the fault is recorded now and
        // not at the next read.
        if (chunks_->bad()) {
            fault_ = Fault::too_long;
        }
    }
}

bool BodyReader::finished() const {
    // A body of length 0 is finished before any read. A chunked one is not finished when its last
    // data byte is out, but when the framing says it is done.
    return fault_ == Fault::none && (chunks_ ? chunks_->done() : remaining_ == 0);
}

std::string BodyReader::trailer(std::string_view name) const {
    if (chunks_) {
        // Names are compared exactly and the first match wins. Trailers follow the data, so this
        // is of use once the body is finished.
        for (const auto& [key, value] : chunks_->trailers()) {
            if (key == name) {
                return value;
            }
        }
    }
    return {};
}

std::string BodyReader::problem() const {
    return chunks_ ? chunks_->problem() : std::string();
}

// Serves from one source per call: with 100 bytes buffered and 4096 wanted it returns 100 and
// leaves the channel alone, so callers must loop. size must not be 0, because a result of 0 is
// recorded as a body cut short; both callers see to that.
std::size_t BodyReader::take(char* data, std::size_t size) {
    std::size_t n = 0;
    if (!buffer_.empty()) {
        n = std::min(size, buffer_.size());
        std::copy_n(buffer_.data(), n, data);
        buffer_.erase(0, n);
    } else {
        n = channel_.read_some(data, size);
        activity_ = now_ms();
    }
    if (n == 0) {
        fault_ = Fault::cut_short;
    }
    bytes_read_ += n;
    return n;
}

std::size_t BodyReader::read(char* data, std::size_t size) {
    if (fault_ != Fault::none || size == 0) {
        return 0;
    }
    if (chunks_) {
        return read_chunked(data, size);
    }
    if (remaining_ <= 0) {
        return 0;
    }
    // Capped at what the body still lacks: with 10 bytes remaining and 50 buffered, 10 are taken
    // and 40 stay in buffer_ for the request behind this one.
    std::size_t n = take(data, static_cast<std::size_t>(std::min<std::int64_t>(
                                   remaining_, static_cast<std::int64_t>(size))));
    remaining_ -= static_cast<std::int64_t>(n);
    return n;
}

// Each round either hands out data of the current chunk, ends the body, or feeds framing until one
// of the two is possible. One call never spans two chunks, so a short count does not mean the end.
std::size_t BodyReader::read_chunked(char* data, std::size_t size) {
    for (;;) {
        if (chunks_->data_left() > 0) {
            // Never asks the channel for more than this chunk holds, so the framing that
            // follows stays in the channel for the code below.
            std::size_t n = take(data, static_cast<std::size_t>(std::min<std::int64_t>(
                                           chunks_->data_left(), static_cast<std::int64_t>(size))));
            chunks_->took_data(n);
            return n;
        }
        if (chunks_->done()) {
            return 0;
        }
        // This read may bring chunk data, or even the next request, along with the framing. All of
        // it goes into buffer_, where take looks first.
        if (buffer_.empty()) {
            char framing[16384];
            std::size_t n = channel_.read_some(framing, sizeof framing);
            if (n == 0) {
                fault_ = Fault::cut_short;
                return 0;
            }
            activity_ = now_ms();
            buffer_.append(framing, n);
        }
        // feed tells how many bytes it used, and the rest stays for take. More is fetched only
        // when buffer_ is empty, so feed must use up an unfinished piece of framing, or this loop
        // would spin.
        buffer_.erase(0, chunks_->feed(buffer_));
        if (chunks_->bad()) {
            fault_ = chunks_->too_long() ? Fault::too_long : Fault::malformed;
            return 0;
        }
    }
}

bool BodyReader::read_all(std::string& out, std::size_t limit) {
    out.clear();
    // A Content-Length over the limit is refused before a byte is read. A chunked body does not
    // tell its size ahead, so the framing gets the limit and stops it on the way.
    if (!chunks_ && remaining_ > static_cast<std::int64_t>(limit)) {
        return false;
    }
    this->limit(static_cast<std::int64_t>(limit));
    char block[16384];
    while (std::size_t n = read(block, sizeof block)) {
        out.append(block, n);
    }
    // read returns 0 for a complete body and for a fault alike; this tells them apart. On false,
    // out may hold the part that came.
    return finished();
}

bool BodyReader::drain(std::int64_t limit) {
    if (!chunks_ && remaining_ > limit) {
        return false;
    }
    // A logout or a mark has no body at all: no buffer to zero for it.
    if (finished()) {
        return true;
    }
    // At most 64 KiB, and no more than a Content-Length body still has: 300 bytes left make a
    // 300-byte buffer.
    std::vector<char> sink(
        chunks_ ? std::size_t{1 << 16}
                : static_cast<std::size_t>(std::min<std::int64_t>(remaining_, 1 << 16)));
    std::int64_t dropped = 0;
    // A chunked body may overshoot by one block: with a limit of 100000 and full blocks, it stops
    // after 131072 bytes. The test is "<=" because a body of exactly limit bytes needs one more
    // read to get through its trailer.
    while (dropped <= limit) {
        std::size_t n = read(sink.data(), sink.size());
        if (n == 0) {
            break;
        }
        dropped += static_cast<std::int64_t>(n);
    }
    return finished();
}

ResponseWriter::ResponseWriter(Channel& channel, bool keep_alive,
                               std::atomic<std::int64_t>& activity)
    : channel_(channel), keep_alive_(keep_alive), activity_(activity) {}

std::string ResponseWriter::head(int status, int code, const std::vector<Header>& headers,
                                 std::int64_t length) {
    // Set when the head is built, before anything is written, so sent() is also true for an answer
    // whose write fails.
    sent_ = true;
    code_ = code;
    std::string text =
        "HTTP/1.1 " + std::to_string(status) + " " + http_reason_phrase(status) + "\r\n";
    text += "Quorvanel-Code: " + std::to_string(code) + "\r\n";
    text += "Content-Length: " + std::to_string(length) + "\r\n";
    // The header is fixed at this point, so close_after must be called before the answer for the
    // client to be told.
    text += keep_alive_ ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto& h : headers) {
        text += h.name + ": " + h.value + "\r\n";
    }
    text += "\r\n";
    return text;
}

bool ResponseWriter::write(const char* data, std::size_t size) {
    if (!channel_.write_all(data, size)) {
        return false;
    }
    // Counts whole successful writes, heads included; a write that failed partway adds nothing.
    bytes_written_ += size;
    return true;
}

void ResponseWriter::send_continue() {
    static constexpr std::string_view line = "HTTP/1.1 100 Continue\r\n\r\n";
    // Goes past write and head on purpose of the count: the real answer is still to come, so sent_
    // stays false and bytes_written_ does not move.
    channel_.write_all(line.data(), line.size());
}

void ResponseWriter::json(int code, quorvanel::Json body) {
    // An array, a string or null cannot carry the code and is replaced by an empty object. A
    // "code" the caller had put into an object is overwritten.
    if (!body.is_object()) {
        body = quorvanel::Json::object();
    }
    body["code"] = code;
    // Invalid UTF-8, as a file name may hold, becomes the replacement character; the default
    // handler would throw. The length is taken from this text, in bytes.
    std::string text = body.dump(-1, ' ', false, quorvanel::Json::error_handler_t::replace);
    // Head and body in one write: one TLS record and one packet for the usual small answer.
    std::string answer = head(http_status_for(code), code, {{"Content-Type", "application/json"}},
                              static_cast<std::int64_t>(text.size())) +
                         text;
    write(answer.data(), answer.size());
    activity_ = now_ms();
}

void ResponseWriter::text(int status, int code, const std::string& body) {
    // The status comes from the caller here and need not match what http_status_for gives for
    // code.
    std::string answer = head(status, code, {{"Content-Type", "text/plain; charset=utf-8"}},
                              static_cast<std::int64_t>(body.size())) +
                         body;
    write(answer.data(), answer.size());
    activity_ = now_ms();
}

bool ResponseWriter::stream(std::vector<Header> headers, std::istream& in, std::int64_t length) {
    headers.push_back({"Content-Type", "application/octet-stream"});
    std::string text = head(200, rc::ok, headers, length);
    activity_ = now_ms();
    if (!write(text.data(), text.size())) {
        return false;
    }
    // No larger than the content: a 4 KiB file does not pay for zeroing (and, past malloc's
    // mmap threshold, for mapping and unmapping) a block sized for large ones.
    std::vector<char> chunk(
        static_cast<std::size_t>(std::clamp<std::int64_t>(length, 1, std::int64_t{1} << 18)));
    // For 300000 bytes the chunk holds 262144, and full reads send 262144 and then 37856. With
    // length 0 the chunk is one byte, the loop is skipped and the head alone is the answer.
    std::int64_t left = length;
    while (left > 0) {
        auto want = static_cast<std::streamsize>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
        in.read(chunk.data(), want);
        auto got = in.gcount();
        // A short read is sent as it is; only a read that yields nothing ends the stream early, as
        // when in holds less than length.
        if (got <= 0 || !write(chunk.data(), static_cast<std::size_t>(got))) {
            // The length is already announced: the only honest end now is a cut connection.
            keep_alive_ = false;
            return false;
        }
        activity_ = now_ms();
        left -= got;
    }
    return true;
}

// A status without a case gets the words of 500 beside its own number, so a new status needs a
// line here. 405, 411 and 413 do not come from http_status_for, only from a status passed to text.
const char* http_reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

} // namespace qorvex::server
