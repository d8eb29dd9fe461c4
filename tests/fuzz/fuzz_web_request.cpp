// What a browser, or anyone reaching the console's port, sends beyond the request head: a form
// body, a Cookie header, a line id to resume after. Whatever the bytes: each parse ends without
// a fault; a taken form has at most its field limit and no NUL; a line id that parses names its
// generation without a dot and numbers that are not negative, and comes back as the same id.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "web/event_feed.h"
#include "web/http_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::map<std::string, std::string> form;
    if (qorvex::web::parse_form(text, form)) {
        if (form.size() > qorvex::web::kMaxFormFields) {
            std::abort();
        }
        for (const auto& [name, value] : form) {
            if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
                std::abort();
            }
        }
    }

    for (const auto& [name, value] : qorvex::web::parse_cookies(text)) {
        if (name.empty() || name.find(';') != std::string::npos ||
            value.find(';') != std::string::npos) {
            std::abort();
        }
    }

    if (const auto cursor = qorvex::web::parse_line_id(text)) {
        if (cursor->generation.empty() || cursor->generation.find('.') != std::string::npos ||
            cursor->piece < 0 || cursor->line < 0) {
            std::abort();
        }
        const std::string again = cursor->generation + "." + std::to_string(cursor->piece) + "." +
                                  std::to_string(cursor->line);
        const auto reparsed = qorvex::web::parse_line_id(again);
        if (!reparsed || reparsed->generation != cursor->generation ||
            reparsed->piece != cursor->piece || reparsed->line != cursor->line) {
            std::abort();
        }
    }
    return 0;
}
