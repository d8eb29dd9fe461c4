/*
 * Takes the base64 text of one request header, decodes it and places the bytes in the upload's
 * metadata. Each check returns before the final assignment, so meta is unchanged on any failure
 * and problem says why.
 */
#include "server/protocol_data.h"

#include "quorvanel/digest.h"
#include "quorvanel/result_codes.h"

namespace qorvex::server {

namespace rc = quorvanel::rc;

int take_protocol_data(const HttpRequest& request, quorvanel::UploadMeta& meta,
                       std::string& problem) {
    std::string coded;
    for (const auto& [name, value] : request.headers) {
        if (name == "quorvanel-protocol-data") {
            coded = value;
        }
    }
    // An empty header counts as absent, so data already in the metadata stays valid.
    if (coded.empty()) {
        return rc::ok;
    }
    std::string data;
    if (!meta.protocol_data.empty()) {
        problem = "protocol data both in the metadata and in its own header";
        return rc::bad_parameter;
    }
    if (!quorvanel::base64_decode(coded, data)) {
        problem = "protocol data header is not base64";
        return rc::bad_parameter;
    }
    // The limit applies to decoded bytes: 4 base64 characters count as at most 3.
    if (data.size() > quorvanel::max_protocol_data_bytes) {
        problem = "protocol data of " + std::to_string(data.size()) + " bytes";
        return rc::bad_parameter;
    }
    meta.protocol_data = std::move(data);
    return rc::ok;
}

} // namespace qorvex::server
