// Server replies as the control connection delivers them: single and multi-line replies, FEAT
// lists, PWD answers. The bytes are fed in pieces whose sizes the input chooses; cutting them
// anywhere must give the same lines as feeding them whole.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transports/ftp/ftp_replies.h"
#include "transports/ftp/remote_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    qorvex::transports::FtpConversation whole;
    qorvex::transports::FtpConversation pieces;
    whole.sent("FEAT");
    pieces.sent("FEAT");
    whole.received(text);
    for (std::size_t at = 0; at < text.size(); at += piece) {
        pieces.received(text.substr(at, piece));
    }
    if (whole.exchanges() != pieces.exchanges() || whole.failed_reply() != pieces.failed_reply() ||
        whole.announces_mlst() != pieces.announces_mlst()) {
        std::abort();
    }
    for (const auto& line : whole.exchanges().back().reply) {
        const int code = qorvex::transports::reply_code(line);
        if (code < 0 || code > 999 || line.find('\n') != std::string::npos) {
            std::abort();
        }
        if (qorvex::transports::parse_pwd_reply(line).size() > line.size()) {
            std::abort();
        }
    }
    return 0;
}
