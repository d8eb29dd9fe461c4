// Feeds arbitrary bytes to what quorvaneld reads from a client before any handler runs: the
// request head, the framing of a chunked body, the upload metadata header and the JSON bodies
// of queries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvanel/digest.h"
#include "quorvanel/names.h"
#include "quorvanel/records.h"
#include "server/chunked_body.h"
#include "server/http_request.h"

// The input stands for one client message: parse_request_head reads its front, and head_size then
// marks where both the chunk walk and the JSON parse begin. A broken expectation traps, which the
// fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    qorvex::server::HttpRequest request;
    std::size_t head_size = 0;
    std::string problem;
    auto status = qorvex::server::parse_request_head(input, request, head_size, problem);
    if (status != qorvex::server::HeadStatus::complete) {
        return 0;
    }
    // This also guards the substr calls below, which throw when the position lies past the end.
    if (head_size > input.size() || request.content_length < 0) {
        __builtin_trap();
    }
    if (request.chunked) {
        // As the body reader walks it: framing fed in small pieces, chunk data taken past it.
        constexpr std::int64_t limit = 1 << 16;
        qorvex::server::ChunkedFraming framing(limit);
        std::string_view rest = input.substr(head_size);
        while (!rest.empty() && !framing.done() && !framing.bad()) {
            std::size_t n = 0;
            if (framing.data_left() > 0) {
                // Chunk data may be cut short by the end of the input: with 10 bytes due and 4
                // left, 4 are taken and the loop ends.
                n = std::min<std::size_t>(rest.size(),
                                          static_cast<std::size_t>(framing.data_left()));
                framing.took_data(n);
            } else {
                // At most 7 bytes go in at a time, so a size line or trailer can be split between
                // calls. Using none without being done or bad would make this loop endless, hence
                // the trap.
                n = framing.feed(rest.substr(0, 7));
                if (n == 0 && !framing.done() && !framing.bad()) {
                    __builtin_trap();
                }
            }
            rest.remove_prefix(n);
        }
        if (framing.data_total() > limit || framing.data_left() < 0 ||
            framing.trailers().size() > qorvex::server::max_trailer_fields) {
            __builtin_trap();
        }
    }
    std::string meta_text;
    if (qorvex::quorvanel::base64_decode(request.header("quorvanel-meta"), meta_text)) {
        auto meta = qorvex::quorvanel::parse_json(meta_text);
        qorvex::quorvanel::UploadMeta m;
        // The order counts: the name is judged only once the JSON has parsed and the conversion
        // has returned 0, its accepting result.
        if (!meta.is_discarded() &&
            qorvex::quorvanel::upload_meta_from_json(meta, m, problem) == 0 &&
            !qorvex::quorvanel::is_plain_file_name(m.name)) {
            __builtin_trap();
        }
    }
    // The bytes after the head are parsed raw, chunk framing included, whatever the walk above
    // found.
    auto body = qorvex::quorvanel::parse_json(input.substr(head_size));
    if (!body.is_discarded() && body.is_object()) {
        qorvex::quorvanel::QueryFilter filter;
        if (const auto it = body.find("filter"); it != body.end()) {
            // The result is ignored, since a refused filter is as acceptable here as a good one.
            qorvex::quorvanel::filter_from_json(*it, filter, problem);
        }
    }
    return 0;
}
