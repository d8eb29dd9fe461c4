#pragma once

// Handing one message to an SMTP server: no login, no encryption, as the agent's error mail is
// sent to the relay of its own network.

#include <string>
#include <vector>

namespace qorvex::transports {

struct MailAttachment {
    std::string name; // the file name the recipient sees
    std::string data;
};

struct SmtpMessage {
    std::string server;                      // "host", "host:port", "[v6]" or "[v6]:port"
    std::string mail_from;                   // bare address
    std::vector<std::string> recipients;     // bare addresses: every To, CC and BCC
    std::vector<std::string> headers;        // "Name: value", in order
    std::string text;                        // the body text, in CR LF lines
    std::vector<MailAttachment> attachments; // none: a plain message
};

enum class SmtpFailure { none, bad_server, unresolved, no_answer, refused };

struct SmtpOutcome {
    SmtpFailure failure = SmtpFailure::none;
    std::string text; // what went wrong, empty when sent
    std::string host; // the host part of the server, for the messages
};

// Port when the server names none.
inline constexpr int kSmtpDefaultPort = 25;

// Sends the message: the text as UTF-8 in quoted-printable, which keeps accented letters and long
// lines intact through any relay; with attachments as multipart/mixed (the text part first, each
// file as application/octet-stream in base64, as an attachment under its name).
SmtpOutcome send_smtp(const SmtpMessage& message);

} // namespace qorvex::transports
