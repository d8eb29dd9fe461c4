#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace qorvex::test {

// One message as the test SMTP server received it, decoded by Python's own mail parser.
struct ReceivedMail {
    std::string mail_from;
    std::vector<std::string> recipients; // envelope recipients, in order
    std::string raw;                     // the message as it came
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                               // the text part, decoded
    std::map<std::string, std::string> attachments; // file name -> bytes

    // The first header of that name (letter case ignored); empty when there is none.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

// A real SMTP server (aiosmtpd under /usr/bin/python3) on a free loopback port, started once per
// test binary on first use and stopped when the binary ends. A recipient whose name starts with
// "recusa" is refused (550); a sender starting with "recusa-dados" has its message refused (554).
class SmtpServer {
public:
    static SmtpServer& shared();
    ~SmtpServer();

    bool running() const { return port_ != 0; }
    // "127.0.0.1:port", the form of the mailer's server setting.
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    // Every message received so far, in order of arrival, and forgetting them.
    std::vector<ReceivedMail> messages() const;
    void clear();

private:
    SmtpServer();

    TempDir dir_;
    std::string store_;
    platform::ChildProcess child_;
    int port_ = 0;
};

} // namespace qorvex::test
