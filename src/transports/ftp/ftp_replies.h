#pragma once

// The control connection's conversation as the FTP client saw it: each command sent and the reply
// lines that came back for it. Replies arrive in pieces of any size, as the library hands them
// on, and are cut into lines here.

#include <string>
#include <string_view>
#include <vector>

namespace qorvex::transports {

// The three-digit code that leads a reply line; 0 when the line has none.
int reply_code(std::string_view line);

struct Exchange {
    std::string command; // empty for the greeting
    std::vector<std::string> reply;

    bool operator==(const Exchange&) const = default;
};

class FtpConversation {
public:
    // A command as sent; a password or account keeps only its verb.
    void sent(std::string_view command);
    // A piece of reply text; a line is complete at its line feed.
    void received(std::string_view data);
    void clear();

    const std::vector<Exchange>& exchanges() const { return exchanges_; }
    // The last exchange of that command, or null.
    const Exchange* last(const std::string& command) const;
    // The reply line that best tells why the last request failed: the last line of the last
    // reply of 400 or more; empty when there is none.
    std::string failed_reply() const;
    // Whether a FEAT reply announces machine listings.
    bool announces_mlst() const;
    // The FEAT reply line of that feature (its name first, blanks around it trimmed, upper
    // case); empty when the server did not announce it.
    std::string feature_line(std::string_view name) const;

private:
    std::vector<Exchange> exchanges_;
    std::string partial_; // a reply line not yet ended
};

} // namespace qorvex::transports
