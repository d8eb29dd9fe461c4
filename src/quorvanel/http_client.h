#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quorvanel/client_config.h"

namespace qorvex::quorvanel {

// What a reader returns to abandon an upload.
inline constexpr std::size_t read_abort = 0x10000000;

// One request of the control. Small bodies travel in body; uploads come from reader.
struct Transfer {
    std::string method = "GET";
    std::string path;
    std::vector<std::string> headers;
    std::string body;
    // Upload: the body has upload_size bytes, produced by reader (returns 0 only at the end).
    std::function<std::size_t(char*, std::size_t)> reader;
    std::int64_t upload_size = -1;
    // Sends the body chunked, ending with the "Name: value" fields trailer returns (called once
    // the reader has reached the end); upload_size is then only the announced total.
    std::function<std::vector<std::string>()> trailer;
    // Download: called once the answer's head is in, with a success code; a non-zero return
    // ends the transfer with that code. Then sink gets the body.
    std::function<int(const std::map<std::string, std::string>& headers)> on_head;
    std::function<int(const char*, std::size_t)> sink;
    std::function<void(std::int64_t done, std::int64_t total)> on_progress;
    // The service may hold the answer this long before sending it (a listing that waits for a
    // file): the inactivity limit grows by as much.
    std::chrono::milliseconds held{0};
    // Asked about once a second; true ends the request with code 20 (nothing), as a listing
    // given up by its caller.
    std::function<bool()> give_up;
};

struct Reply {
    int code = 0;
    std::string body;
    std::map<std::string, std::string> headers;
    // The transport's own explanation when the code comes from this side.
    std::string error_text;
    // The service's certificate was refused: it did not verify against the trusted authorities
    // or did not carry the pinned key.
    bool trust_refused = false;
};

// A libcurl handle kept for the life of one control, so consecutive requests reuse the
// connection; when the control goes, its connection is kept a moment for the next control to the
// same service (idle_connections.h). Not shared between threads.
class CurlSession {
public:
    explicit CurlSession(const ClientConfig& config);
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    Reply perform(Transfer& transfer);
    // Address of the server actually reached by the last request.
    std::string server_ip() const;
    // New connections the requests of this session had to open.
    long connections_opened() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qorvex::quorvanel
