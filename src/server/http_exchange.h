#pragma once

#include <atomic>
#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "quorvanel/json_reader.h"
#include "server/channel.h"
#include "server/http_request.h"

namespace qorvex::server {

// The body of one request: first what the head read already brought, then the channel.
class BodyReader {
public:
    BodyReader(Channel& channel, std::string& buffer, std::int64_t length,
               std::atomic<std::int64_t>& activity);
    // Up to size bytes; 0 when the body is complete or the peer went away.
    std::size_t read(char* data, std::size_t size);
    std::int64_t remaining() const { return remaining_; }
    // Reads a small body whole; false when it is larger than limit or ends early.
    bool read_all(std::string& out, std::size_t limit);

private:
    Channel& channel_;
    std::string& buffer_;
    std::int64_t remaining_;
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
    // A streamed body of length bytes read from in; false when writing or reading failed.
    bool stream(std::vector<Header> headers, std::istream& in, std::int64_t length);

    // The interim answer to "Expect: 100-continue": the client may now send the body.
    void send_continue();
    // Forces "Connection: close" (after a body left unread, a protocol error).
    void close_after() { keep_alive_ = false; }
    bool keep_alive() const { return keep_alive_; }
    bool sent() const { return sent_; }

private:
    bool send_head(int status, int code, const std::vector<Header>& headers, std::int64_t length);

    Channel& channel_;
    bool keep_alive_;
    bool sent_ = false;
    std::atomic<std::int64_t>& activity_;
};

// The HTTP status that mirrors a result code's class.
int http_status_for(int code);

} // namespace qorvex::server
