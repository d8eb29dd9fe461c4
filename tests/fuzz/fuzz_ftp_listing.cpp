// Listing bodies as any server might send them. A listed name is always taken from the line as
// it stands, so it can never hold bytes the line did not; the filter lets no unsafe name through.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "transports/ftp/ftp_listing.h"

namespace {

// 15/01/2024 12:00, fixed so that a failure replays the same way.
constexpr qorvex::TDateTime kNow = 45306.5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool mlsd = (data[0] & 1) != 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto items = qorvex::transports::parse_listing(body, mlsd, kNow);
    for (const auto& item : items) {
        if (item.FileName.empty() || body.find(item.FileName) == std::string_view::npos ||
            item.Size < 0) {
            std::abort();
        }
    }
    std::vector<std::string> skipped;
    const auto kept = qorvex::transports::filter_listing(items, "*", false, skipped);
    for (const auto& item : kept) {
        if (!qorvex::transports::safe_remote_name(item.FileName) ||
            item.FileName.find('/') != std::string::npos) {
            std::abort();
        }
    }
    if (kept.size() + skipped.size() != items.size()) {
        std::abort();
    }
    return 0;
}
