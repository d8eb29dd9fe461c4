// Feeds arbitrary bytes to what the control reads from the service: a listing page, and the
// file record of a download's metadata header (the same bytes, as the header's base64 text and
// base64-coded as a server would send them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvanel/answers.h"
#include "quorvanel/digest.h"
#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"

namespace {

using qorvex::quorvanel::FileRecord;

// What the control goes on to do with a record it accepted.
void use(const FileRecord& f) {
    if (f.isn < 1 || f.size < 0 || f.stored_size < 0 || f.crypt < 0 || f.crypt > 1) {
        __builtin_trap();
    }
    std::string name = qorvex::quorvanel::plain_file_name(f.name);
    if (!name.empty() && !qorvex::quorvanel::is_plain_file_name(name)) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<FileRecord> page;
    bool more = false;
    int code =
        qorvex::quorvanel::files_page_from_json(qorvex::quorvanel::parse_json(input), page, more);
    if (code != qorvex::quorvanel::rc::ok && (!page.empty() || more)) {
        __builtin_trap();
    }
    for (const auto& f : page) {
        use(f);
    }
    for (const auto& header : {std::string(input), qorvex::quorvanel::base64_encode(input)}) {
        if (auto f = qorvex::quorvanel::file_from_meta_header(header)) {
            use(*f);
        }
    }
    return 0;
}
