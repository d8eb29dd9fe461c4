/*
 * Turns settings text and times into pieces of a mail that must survive a line-based transfer.
 * Header text is filtered by header_value and trim_controls before encode_header_text wraps what
 * is not plain ASCII. A body needs crlf_lines before quoted_printable, because the latter splits
 * lines at CR LF only. Both encoders write bytes through the same hexadecimal helper but differ in
 * how they treat blanks and long lines. The only state kept between calls belongs to
 * new_message_id: a counter shared by the threads and a random generator for each thread.
 */
#include "transports/mail/mail_text.h"

#include <atomic>
#include <cstdint>
#include <random>

#include "platform/local_time.h"
#include "transports/mail/address_list.h"

namespace qorvex::transports {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::size_t kQuotedPrintableWidth = 76;
// "=?UTF-8?Q?" and "?=" around at most this many characters keep a word within 75.
constexpr std::size_t kEncodedWordPayload = 75 - 12;

// Plain char may be signed, so a UTF-8 byte such as 0xC3 could compare as negative; the range
// tests and shifts here need values from 0 to 255.
unsigned char byte(char c) {
    return static_cast<unsigned char>(c);
}

std::string escaped(unsigned char c) {
    return {'=', kHex[c >> 4], kHex[c & 0x0F]};
}

// The bytes of the UTF-8 character starting at text[i] (one byte for a stray byte).
std::size_t character_length(std::string_view text, std::size_t i) {
    std::size_t n = 1;
    // Only a lead byte (0xC0 or above) collects continuation bytes: C3 A9 gives 2, while a stray
    // A9 gives 1. The result is at least 1, which keeps the loop in encode_header_text moving.
    while (i + n < text.size() && (byte(text[i + n]) & 0xC0) == 0x80 && byte(text[i]) >= 0xC0) {
        ++n;
    }
    return n;
}

std::string q_encoded(std::string_view character) {
    std::string out;
    for (const char c : character) {
        const unsigned char b = byte(c);
        // "=", "?" and "_" are not literals because they have a meaning inside an encoded word;
        // they become =3D, =3F and =5F, which leaves "_" free to stand for a blank.
        const bool literal = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                             (b >= '0' && b <= '9') || b == '!' || b == '*' || b == '+' ||
                             b == '-' || b == '/';
        if (literal) {
            out += c;
        } else if (b == ' ') {
            out += '_';
        } else {
            out += escaped(b);
        }
    }
    return out;
}

void append_quoted_line(std::string_view line, std::string& out) {
    std::string encoded;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char b = byte(line[i]);
        const bool last = i + 1 == line.size();
        std::string piece;
        // Only the last byte of the line counts as trailing; a blank just before a soft break is
        // followed by "=" and can stay as it is.
        if ((b == ' ' || b == '\t') && last) {
            piece = escaped(b);
        } else if (b == '\t' || (b >= 32 && b < 127 && b != '=')) {
            piece = std::string(1, line[i]);
        } else {
            piece = escaped(b);
        }
        // A soft break ("=" at the end) keeps each encoded line within the width.
        if (encoded.size() + piece.size() > kQuotedPrintableWidth - 1) {
            // At most 75 characters stand before the added "=", which makes 76. Pieces are added
            // whole, so an escape such as =C3 is never cut by a break.
            out += encoded + "=\r\n";
            encoded.clear();
        }
        encoded += piece;
    }
    out += encoded;
}

} // namespace

std::string header_value(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\t') {
            out += ' ';
        } else if (byte(c) >= 32 && byte(c) != 127) {
            out += c;
        }
    }
    return out;
}

std::string trim_controls(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && byte(text[begin]) <= 32) {
        ++begin;
    }
    while (end > begin && byte(text[end - 1]) <= 32) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string encode_header_text(std::string_view text) {
    bool plain = true;
    for (const char c : text) {
        plain = plain && byte(c) >= 32 && byte(c) < 127;
    }
    if (plain) {
        return std::string(text);
    }
    std::string out;
    std::string payload;
    // Closes the current word: "Olá" gives "=?UTF-8?Q?Ol=C3=A1?=". Mail readers drop the blank
    // between two encoded words, so the text's own blanks travel inside them as "_".
    auto flush = [&] {
        if (!payload.empty()) {
            out += (out.empty() ? "" : " ") + std::string("=?UTF-8?Q?") + payload + "?=";
            payload.clear();
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = character_length(text, i);
        const std::string piece = q_encoded(text.substr(i, n));
        // The test is made per whole character: with 60 characters in the payload, "é" (=C3=A9, 6
        // more) would pass 63, so it opens the next word instead of being split across two.
        if (payload.size() + piece.size() > kEncodedWordPayload) {
            flush();
        }
        payload += piece;
        i += n;
    }
    flush();
    return out;
}

std::string crlf_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // The LF of a CR LF pair is skipped, otherwise one line end would become two.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

bool is_plain_ascii(std::string_view text) {
    for (const char c : text) {
        const unsigned char b = byte(c);
        if (!(b == '\t' || b == '\r' || b == '\n' || (b >= 32 && b < 127))) {
            return false;
        }
    }
    return true;
}

std::string quoted_printable(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        // Each line is encoded on its own, so the width count restarts after every CR LF. Text
        // ending in CR LF leaves an empty last line, which adds nothing after the break.
        const std::size_t end = text.find("\r\n", start);
        append_quoted_line(
            text.substr(start, end == std::string_view::npos ? text.npos : end - start), out);
        if (end == std::string_view::npos) {
            return out;
        }
        out += "\r\n";
        start = end + 2;
    }
}

std::string mail_date(std::time_t moment) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm t = platform::local_calendar(moment);
    const long offset_minutes = t.tm_gmtoff / 60;
    // The sign is taken off first so that division and remainder work on a positive number: -10800
    // seconds are -180 minutes, giving "-", "03" and "00".
    const long zone = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    auto two = [](long v) {
        return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
    };
    return std::string(kDays[t.tm_wday % 7]) + ", " + two(t.tm_mday) + " " +
           kMonths[t.tm_mon % 12] + " " + std::to_string(t.tm_year + 1900) + " " + two(t.tm_hour) +
           ":" + two(t.tm_min) + ":" + two(t.tm_sec) + " " + (offset_minutes < 0 ? "-" : "+") +
           two(zone / 60) + two(zone % 60);
}

std::string new_message_id(std::string_view sender) {
    static std::atomic<std::uint64_t> counter{0};
    // One generator per thread needs no lock; the atomic counter tells apart calls made within the
    // same second.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string address = envelope_address(sender);
    const std::size_t at = address.rfind('@');
    std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
    if (domain.empty()) {
        domain = "localhost";
    }
    std::string unique = std::to_string(std::time(nullptr)) + "." + std::to_string(++counter) + ".";
    const std::uint64_t r = random();
    // Sixteen hexadecimal digits, highest four bits first, so leading zeros are kept.
    for (int shift = 60; shift >= 0; shift -= 4) {
        unique += kHex[(r >> shift) & 0x0F];
    }
    return "<" + unique + "@" + domain + ">";
}

} // namespace qorvex::transports
