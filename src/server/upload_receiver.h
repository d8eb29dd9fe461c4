#pragma once

#include <cstdint>

#include "server/content_store.h"
#include "server/http_exchange.h"

namespace qorvex::server {

enum class ReceiveResult { ok, cut_short, malformed, too_long, write_failed };

// Moves an upload's body into its content writer, to the body's end. A body larger than a few
// blocks is hashed and written on a second thread while the next block comes in, so receiving
// (TLS) and hashing run on two cores instead of one after the other.
ReceiveResult receive_body(BodyReader& body, ContentWriter& writer, std::int64_t expected_size);

} // namespace qorvex::server
