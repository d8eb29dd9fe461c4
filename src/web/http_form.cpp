#include "web/http_form.h"

#include "server/http_request.h"

namespace qorvex::web {
namespace {

bool form_decode(std::string_view text, std::string& out) {
    std::string blanks(text);
    for (char& c : blanks) {
        if (c == '+') {
            c = ' ';
        }
    }
    return server::percent_decode(blanks, out) && out.find('\0') == std::string::npos;
}

} // namespace

bool parse_form(std::string_view body, std::map<std::string, std::string>& out) {
    std::size_t fields = 0;
    while (!body.empty()) {
        const auto amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        if (++fields > kMaxFormFields) {
            return false;
        }
        const auto eq = pair.find('=');
        std::string name;
        std::string value;
        if (!form_decode(pair.substr(0, eq), name) ||
            (eq != std::string_view::npos && !form_decode(pair.substr(eq + 1), value))) {
            return false;
        }
        out.emplace(std::move(name), std::move(value));
    }
    return true;
}

std::map<std::string, std::string> parse_cookies(std::string_view header) {
    std::map<std::string, std::string> out;
    while (!header.empty()) {
        const auto semi = header.find(';');
        const std::string_view pair = server::trim_blanks(header.substr(0, semi));
        header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            continue;
        }
        std::string_view value = server::trim_blanks(pair.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        out.emplace(std::string(server::trim_blanks(pair.substr(0, eq))), std::string(value));
    }
    return out;
}

} // namespace qorvex::web
