#pragma once

#include <string>

#include "quorvanel/records.h"
#include "server/http_request.h"

namespace qorvex::server {

// Moves protocol data sent in its own header into meta. Returns 0, or 112 when it is not
// base64, longer than 64 KiB or sent in the metadata as well.
int take_protocol_data(const HttpRequest& request, quorvanel::UploadMeta& meta,
                       std::string& problem);

} // namespace qorvex::server
