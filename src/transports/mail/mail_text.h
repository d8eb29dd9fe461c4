#pragma once

// The text pieces of an Internet message: header values that cannot break out of their line,
// encoded words for headers with accented letters, quoted-printable bodies, the date and the
// message identifier.

#include <ctime>
#include <string>
#include <string_view>

namespace qorvex::transports {

// A value fit for one header line: every control character removed (a tab becomes a blank), so
// a value taken from the settings can never end its header and start another one.
std::string header_value(std::string_view text);

// The text without the blanks and control characters at either end.
std::string trim_controls(std::string_view text);

// Header text as it may stand in a message: plain printable ASCII unchanged; anything else as
// UTF-8 encoded words ("=?UTF-8?Q?...?=") of at most 75 characters, separated by blanks.
std::string encode_header_text(std::string_view text);

// Line ends made CR LF (bare CR and bare LF included), so the body's lines survive the transfer.
std::string crlf_lines(std::string_view text);

// True when every byte is printable ASCII, a tab, CR or LF.
bool is_plain_ascii(std::string_view text);

// A body of CR LF lines in quoted-printable form: lines of at most 76 characters, "=" and
// bytes outside printable ASCII as "=XX", blanks at a line's end encoded.
std::string quoted_printable(std::string_view text);

// The "Date" header value of a moment: "Wed, 05 Mar 2025 14:07:09 -0300" in local time.
std::string mail_date(std::time_t moment);

// A new "Message-ID" value, "<...@domain>", unique per call. The domain is taken from the
// sender's address, "localhost" when it has none.
std::string new_message_id(std::string_view sender);

} // namespace qorvex::transports
