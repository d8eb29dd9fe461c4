/*
 * Turns the bytes at the start of a connection's buffer into an HttpRequest. parse_request_head
 * keeps nothing between calls: while it answers incomplete, the caller passes the longer buffer
 * and parsing starts again from its first byte. Once the blank line is there, it splits off the
 * request line, decodes path and query through percent_decode, then takes the header lines one by
 * one through parse_header_line. Size and body framing are judged last, as they depend on headers
 * that may come in any order. The request is filled in step by step, so its contents count only
 * when the answer is complete.
 */
#include "server/http_request.h"

#include <algorithm>

#include "shared/text_hex.h"

namespace qorvex::server {

namespace {

bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there, fall
// below 0x20 and be refused as a control character.
bool is_control(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// ASCII letters only and independent of the locale; other bytes stay as they are.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

HeadStatus bad(std::string& problem, const char* why) {
    problem = why;
    return HeadStatus::bad;
}

// Splits at "&" and "=" before decoding, so "%26" and "%3D" stay data inside a key or value.
// "a=1&&b" gives a = "1" and b = "": empty pairs are skipped, and a key without "=" gets an empty
// value.
bool parse_query(std::string_view text, std::map<std::string, std::string>& out) {
    while (!text.empty()) {
        auto amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        auto eq = pair.find('=');
        std::string key, value;
        if (!percent_decode(pair.substr(0, eq), key) ||
            (eq != std::string_view::npos && !percent_decode(pair.substr(eq + 1), value))) {
            return false;
        }
        // emplace leaves an existing key alone, so the first of repeated keys wins: "a=1&a=2"
        // keeps "1".
        out.emplace(std::move(key), std::move(value));
    }
    return true;
}

// The length of the protocol-data header line in a head still arriving (0 when there is none
// yet), so that only that line may take the head past max_head_bytes.
std::size_t protocol_line_so_far(std::string_view buffer) {
    // The leading CR LF ties the match to the start of a line, so the name inside another header's
    // value does not count.
    std::string name = "\r\n" + lower(quorvanel::protocol_data_header) + ":";
    std::string folded = lower(buffer);
    auto start = folded.find(name);
    if (start == std::string::npos) {
        return 0;
    }
    auto end = folded.find("\r\n", start + 2);
    // Counts from after the leading CR LF up to and including the line's own CR LF, or to the end
    // of the buffer while the line is still arriving. parse_request_head measures the finished
    // line the same way.
    return (end == std::string::npos ? folded.size() : end + 2) - (start + 2);
}

} // namespace

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

bool percent_decode(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be inside the text: "%4" at the end is refused, "%41" just fits. On
            // failure out keeps what was decoded so far.
            if (i + 2 >= text.size()) {
                return false;
            }
            int hi = hex_digit_value(text[i + 1]);
            int lo = hex_digit_value(text[i + 2]);
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
                return false;
            }
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

bool parse_header_line(std::string_view line, std::string& name, std::string& value,
                       std::string& problem) {
    auto colon = line.find(':');
    // Only the first colon separates, so "Host: a:80" has the value "a:80".
    if (colon == std::string_view::npos || colon == 0) {
        problem = "malformed header line";
        return false;
    }
    std::string_view raw_name = line.substr(0, colon);
    // A blank is no token character, so this refuses both "Host : a" and a folded line, which
    // starts with a blank or tab.
    if (!std::all_of(raw_name.begin(), raw_name.end(), is_token_char)) {
        problem = "malformed header name";
        return false;
    }
    std::string_view raw_value = trim_blanks(line.substr(colon + 1));
    // Lines are cut only at CR LF, so a bare CR or LF ends up inside a value and is refused here.
    // Tabs within the value may stay.
    if (std::any_of(raw_value.begin(), raw_value.end(),
                    [](char c) { return is_control(c) && c != '\t'; })) {
        problem = "control character in header";
        return false;
    }
    // name and value are written only on success, problem only on failure.
    name = lower(raw_name);
    value = std::string(raw_value);
    return true;
}

HeadStatus parse_request_head(std::string_view buffer, HttpRequest& out, std::size_t& head_size,
                              std::string& problem) {
    constexpr std::size_t most = max_head_bytes + max_protocol_data_line;
    auto end = buffer.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // A head still without its end at the limit can only finish beyond it, hence >= here and >
        // further down. With 20000 bytes, still under most, of which 5000 are the protocol-data
        // line, 15000 remain, below 16384, and the wait goes on; with 3000 in that line, 17000
        // remain and the head is refused. The size is tested first because protocol_line_so_far
        // copies the whole buffer.
        if (buffer.size() >= most ||
            (buffer.size() >= max_head_bytes &&
             buffer.size() - protocol_line_so_far(buffer) >= max_head_bytes)) {
            return bad(problem, "request head too large");
        }
        return HeadStatus::incomplete;
    }
    if (end + 4 > most) {
        return bad(problem, "request head too large");
    }
    head_size = end + 4;
    // Leaves out the closing CR LF CR LF, so the last line has no line end of its own; that is why
    // a missing CR LF below means "last line" and not an error.
    std::string_view head = buffer.substr(0, end);
    // A reused request must start empty: parse_query would keep old query values, and a chunked
    // flag left set would get the next chunked request refused.
    out = HttpRequest{};

    auto line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);

    // Request line: METHOD SP target SP version.
    auto sp1 = line.find(' ');
    auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two blanks are allowed, so a target with a raw blank, as in "GET /a b HTTP/1.1", is
    // refused.
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos ||
        line.find(' ', sp2 + 1) != std::string_view::npos) {
        return bad(problem, "malformed request line");
    }
    std::string_view method = line.substr(0, sp1);
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view version = line.substr(sp2 + 1);
    if (method.empty() || method.size() > 16 ||
        !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return bad(problem, "malformed method");
    }
    bool http_1_0 = version == "HTTP/1.0";
    // HTTP/1.0 closes after the answer; the header loop can only clear keep_alive, never set it
    // again.
    if (http_1_0) {
        out.keep_alive = false;
    } else if (version != "HTTP/1.1") {
        return bad(problem, "unsupported HTTP version");
    }
    if (target.empty() || target.front() != '/' || target.size() > max_target_bytes ||
        std::any_of(target.begin(), target.end(), [](char c) { return is_control(c); })) {
        return bad(problem, "malformed target");
    }
    out.method = std::string(method);
    // The split comes before decoding, so an escaped question mark belongs to the path:
    // "/a%3Fb?c=1" gives the path "/a?b" and the query c = "1".
    auto question = target.find('?');
    if (!percent_decode(target.substr(0, question), out.path) ||
        out.path.find('\0') != std::string::npos) {
        return bad(problem, "malformed path");
    }
    if (question != std::string_view::npos &&
        !parse_query(target.substr(question + 1), out.query)) {
        return bad(problem, "malformed query");
    }

    bool have_length = false;
    std::size_t protocol_line = 0;
    while (!head.empty()) {
        line_end = head.find("\r\n");
        line = head.substr(0, line_end);
        head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
        // Tested before the line is added: 64 lines pass, the 65th is refused.
        if (out.headers.size() >= max_header_lines) {
            return bad(problem, "too many header lines");
        }
        std::string key, value_text;
        if (!parse_header_line(line, key, value_text, problem)) {
            return HeadStatus::bad;
        }
        // A view into value_text, usable only until that string is moved into headers at the end
        // of the loop.
        std::string_view value = value_text;
        if (key == "transfer-encoding") {
            // Refuses a second such header as well as a list like "gzip, chunked".
            if (out.chunked || lower(value) != "chunked") {
                return bad(problem, "transfer-encoding other than chunked");
            }
            out.chunked = true;
        }
        if (key == "content-length") {
            // At most 15 digits and no sign, so stoll below can neither overflow nor throw.
            if (value.empty() || value.size() > 15 ||
                !std::all_of(value.begin(), value.end(),
                             [](char c) { return c >= '0' && c <= '9'; })) {
                return bad(problem, "malformed content-length");
            }
            std::int64_t length = std::stoll(std::string(value));
            // A repeated header passes only with the same number; "5" and "05" agree, since
            // numbers are compared and not text.
            if (length > max_body_bytes || (have_length && length != out.content_length)) {
                return bad(problem, "bad content-length");
            }
            out.content_length = length;
            have_length = true;
        }
        if (key == lower(quorvanel::protocol_data_header)) {
            // protocol_line is at least 2 once the header was seen, so it also serves as the mark
            // for a repeat. Only one line may be discounted from the head's size.
            if (protocol_line > 0 || value.size() > max_protocol_data_value) {
                return bad(problem, "repeated or oversized protocol data");
            }
            protocol_line = line.size() + 2;
        }
        if (key == "connection" && lower(value) == "close") {
            out.keep_alive = false;
        }
        out.headers.emplace_back(std::move(key), std::move(value_text));
    }
    // Only now is the length of the protocol-data line certain. head_size includes that line and
    // its CR LF, so the subtraction cannot wrap.
    if (head_size - protocol_line > max_head_bytes) {
        return bad(problem, "request head too large");
    }
    if (out.chunked && (have_length || http_1_0)) {
        // Either framing alone is clear; both at once is how requests get smuggled. HTTP/1.0
        // knows no chunked bodies.
        return bad(problem, "transfer-encoding with content-length or on HTTP/1.0");
    }
    return HeadStatus::complete;
}

// The result points into the caller's text and lives no longer than it. Text of blanks alone gives
// an empty view; CR and LF are not trimmed.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace qorvex::server
