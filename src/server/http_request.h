#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvanel/records.h"

namespace qorvex::server {

inline constexpr std::size_t max_head_bytes = 16 * 1024;
// The protocol-data header is allowed beyond max_head_bytes: base64 of the largest protocol
// data and of a little more, so that "too long" is answered as such rather than as a bad head.
inline constexpr std::size_t max_protocol_data_value =
    4 * ((quorvanel::max_protocol_data_bytes + 3 + 2) / 3);
inline constexpr std::size_t max_protocol_data_line =
    quorvanel::protocol_data_header.size() + 2 + max_protocol_data_value + 2;
inline constexpr std::size_t max_header_lines = 64;
inline constexpr std::size_t max_target_bytes = 4096;
inline constexpr std::int64_t max_body_bytes = std::int64_t{1} << 41;

struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    // Names lower-cased, in arrival order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::int64_t content_length = 0;
    // "Transfer-Encoding: chunked": the body's length is known only at its end.
    bool chunked = false;
    bool keep_alive = true;

    // The value of the first header of that (lower-case) name, or empty.
    std::string header(std::string_view name) const;
};

enum class HeadStatus { incomplete, complete, bad };

// Parses the request head at the start of buffer. complete: head_size is the count of bytes it
// took, the body follows. bad: problem says why (for the log), and the connection must be
// closed after the error answer. Accepts only what the control sends: HTTP/1.1 or 1.0, a path
// target, a body framed by Content-Length or by "Transfer-Encoding: chunked" (never both, no
// other coding); refuses folded lines, bare LF line ends, control characters and oversized heads.
HeadStatus parse_request_head(std::string_view buffer, HttpRequest& out, std::size_t& head_size,
                              std::string& problem);

// One "Name: value" line of a head or a trailer (without its CR LF): the name lower-cased, the
// value without surrounding blanks. false, with problem set, when the line is malformed.
bool parse_header_line(std::string_view line, std::string& name, std::string& value,
                       std::string& problem);

// The text without the blanks and tabs around it.
std::string_view trim_blanks(std::string_view text);

// "%XX" decoding; false on a malformed escape or a decoded NUL.
bool percent_decode(std::string_view text, std::string& out);

} // namespace qorvex::server
