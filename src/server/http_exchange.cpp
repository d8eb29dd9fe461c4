#include "server/http_exchange.h"

#include <algorithm>
#include <chrono>

#include "quorvanel/result_codes.h"

namespace qorvex::server {

namespace rc = quorvanel::rc;

namespace {

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* reason(int status) {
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
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

} // namespace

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

BodyReader::BodyReader(Channel& channel, std::string& buffer, std::int64_t length,
                       std::atomic<std::int64_t>& activity)
    : channel_(channel), buffer_(buffer), remaining_(length), activity_(activity) {}

std::size_t BodyReader::read(char* data, std::size_t size) {
    if (remaining_ <= 0 || size == 0) {
        return 0;
    }
    size = static_cast<std::size_t>(
        std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(size)));
    std::size_t n = 0;
    if (!buffer_.empty()) {
        n = std::min(size, buffer_.size());
        std::copy_n(buffer_.data(), n, data);
        buffer_.erase(0, n);
    } else {
        n = channel_.read_some(data, size);
        activity_ = now_ms();
    }
    remaining_ -= static_cast<std::int64_t>(n);
    return n;
}

bool BodyReader::read_all(std::string& out, std::size_t limit) {
    if (remaining_ > static_cast<std::int64_t>(limit)) {
        return false;
    }
    out.resize(static_cast<std::size_t>(remaining_));
    std::size_t got = 0;
    while (got < out.size()) {
        std::size_t n = read(out.data() + got, out.size() - got);
        if (n == 0) {
            return false;
        }
        got += n;
    }
    return true;
}

ResponseWriter::ResponseWriter(Channel& channel, bool keep_alive,
                               std::atomic<std::int64_t>& activity)
    : channel_(channel), keep_alive_(keep_alive), activity_(activity) {}

bool ResponseWriter::send_head(int status, int code, const std::vector<Header>& headers,
                               std::int64_t length) {
    sent_ = true;
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    head += "Quorvanel-Code: " + std::to_string(code) + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += keep_alive_ ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto& h : headers) {
        head += h.name + ": " + h.value + "\r\n";
    }
    head += "\r\n";
    activity_ = now_ms();
    return channel_.write_all(head.data(), head.size());
}

void ResponseWriter::send_continue() {
    static constexpr std::string_view line = "HTTP/1.1 100 Continue\r\n\r\n";
    channel_.write_all(line.data(), line.size());
}

void ResponseWriter::json(int code, quorvanel::Json body) {
    if (!body.is_object()) {
        body = quorvanel::Json::object();
    }
    body["code"] = code;
    std::string text = body.dump(-1, ' ', false, quorvanel::Json::error_handler_t::replace);
    if (send_head(http_status_for(code), code, {{"Content-Type", "application/json"}},
                  static_cast<std::int64_t>(text.size()))) {
        channel_.write_all(text.data(), text.size());
        activity_ = now_ms();
    }
}

bool ResponseWriter::stream(std::vector<Header> headers, std::istream& in, std::int64_t length) {
    headers.push_back({"Content-Type", "application/octet-stream"});
    if (!send_head(200, rc::ok, headers, length)) {
        return false;
    }
    std::vector<char> chunk(1 << 18);
    std::int64_t left = length;
    while (left > 0) {
        auto want = static_cast<std::streamsize>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
        in.read(chunk.data(), want);
        auto got = in.gcount();
        if (got <= 0 || !channel_.write_all(chunk.data(), static_cast<std::size_t>(got))) {
            // The length is already announced: the only honest end now is a cut connection.
            keep_alive_ = false;
            return false;
        }
        activity_ = now_ms();
        left -= got;
    }
    return true;
}

} // namespace qorvex::server
