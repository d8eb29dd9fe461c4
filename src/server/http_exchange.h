#pragma once

#include <atomic>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quorvanel/json_reader.h"
#include "server/channel.h"
#include "server/chunked_body.h"
#include "server/http_request.h"

namespace qorvex::server {

// The body of one request, framed by Content-Length or chunked: first what the head read
// already brought, then the channel.
class BodyReader {
public:
    BodyReader(Channel& channel, std::string& buffer, const HttpRequest& request,
               std::atomic<std::int64_t>& activity);

    enum class Fault { none, cut_short, malformed, too_long };

    // Up to size bytes; 0 when the body is complete, the peer went away or the framing is bad
    // (fault() tells which).
    std::size_t read(char* data, std::size_t size);
    // The most data a chunked body may carry (the size its metadata announced); longer is a
    // fault. A Content-Length body already has its size.
    void limit(std::int64_t bytes);
    // The body was read to its end (for a chunked body: through its trailer).
    bool finished() const;
    Fault fault() const { return fault_; }
    // Reads a small body whole; false when it is larger than limit or ends early.
    bool read_all(std::string& out, std::size_t limit);
    // Reads and drops the rest of the body, unless more than limit bytes of it are left (or
    // turn up); true when the body was read to its end.
    bool drain(std::int64_t limit);
    // A field of a chunked body's trailer (lower-case name), or empty.
    std::string trailer(std::string_view name) const;
    // The framing problem behind Fault::malformed, for the log.
    std::string problem() const;
    // Bytes of the body taken so far, framing included.
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    std::size_t read_chunked(char* data, std::size_t size);
    // Data from what is buffered first, then straight from the channel; 0 when the peer left.
    std::size_t take(char* data, std::size_t size);

    Channel& channel_;
    std::string& buffer_;
    std::int64_t remaining_;
    std::unique_ptr<ChunkedFraming> chunks_;
    Fault fault_ = Fault::none;
    std::uint64_t bytes_read_ = 0;
    std::atomic<std::int64_t>& activity_;
};

struct Header {
    std::string name;
    std::string value;
};

class ResponseWriter {
public:
    ResponseWriter(Channel& channel, bool keep_alive, std::atomic<std::int64_t>& activity);

    // A JSON answer carrying code both in the Quorvanel-Code header and in the body.
    void json(int code, quorvanel::Json body);
    // The code alone.
    void code(int code) { json(code, quorvanel::Json::object()); }
    // A short plain-text answer for programs that are not the control (a load balancer).
    void text(int status, int code, const std::string& body);
    // A streamed body of length bytes read from in; false when writing or reading failed.
    bool stream(std::vector<Header> headers, std::istream& in, std::int64_t length);

    // The interim answer to "Expect: 100-continue": the client may now send the body.
    void send_continue();
    // Forces "Connection: close" (after a body left unread, a protocol error).
    void close_after() { keep_alive_ = false; }
    bool keep_alive() const { return keep_alive_; }
    bool sent() const { return sent_; }
    // The result code of the answer sent, and the bytes written for it.
    int result_code() const { return code_; }
    std::uint64_t bytes_written() const { return bytes_written_; }

private:
    std::string head(int status, int code, const std::vector<Header>& headers, std::int64_t length);
    bool write(const char* data, std::size_t size);

    Channel& channel_;
    bool keep_alive_;
    bool sent_ = false;
    // -1 until an answer is sent.
    int code_ = -1;
    std::uint64_t bytes_written_ = 0;
    std::atomic<std::int64_t>& activity_;
};

// The status line's words for an HTTP status.
const char* http_reason_phrase(int status);

// The HTTP status that mirrors a result code's class.
int http_status_for(int code);

} // namespace qorvex::server
