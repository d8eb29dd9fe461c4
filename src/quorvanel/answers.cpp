#include "quorvanel/answers.h"

#include "quorvanel/digest.h"
#include "quorvanel/result_codes.h"

namespace qorvex::quorvanel {

int files_page_from_json(const Json& answer, std::vector<FileRecord>& page, bool& more) {
    page.clear();
    more = false;
    if (!answer.is_object()) {
        return rc::protocol;
    }
    // Nothing is handed back until the whole answer was read: a caller that ignores the code
    // must not go on paging over half an answer.
    bool more_pages = false;
    if (const auto it = answer.find("more"); it != answer.end()) {
        if (!it->is_boolean()) {
            return rc::protocol;
        }
        more_pages = it->get<bool>();
    }
    const auto files = answer.find("files");
    if (files == answer.end() || !files->is_array()) {
        return rc::protocol;
    }
    for (const auto& item : *files) {
        auto f = file_from_json(item);
        if (!f) {
            page.clear();
            return rc::protocol;
        }
        page.push_back(std::move(*f));
    }
    more = more_pages;
    return rc::ok;
}

std::optional<FileRecord> file_from_meta_header(std::string_view value) {
    std::string text;
    if (!base64_decode(value, text)) {
        return std::nullopt;
    }
    return file_from_json(parse_json(text));
}

} // namespace qorvex::quorvanel
