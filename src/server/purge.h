#pragma once

#include <cstdint>

#include "server/content_store.h"
#include "server/metadata_store.h"

namespace qorvex::server {

struct PurgeCounts {
    std::int64_t purged = 0;
    std::int64_t discarded = 0;
};

// Purges (type 2) files older than purge_days (0: never) and discards the content of files
// purged more than content_days ago.
PurgeCounts run_purge(MetadataStore& meta, ContentStore& content, int purge_days, int content_days,
                      std::int64_t now);

// The service's own purge: run when an hour has passed since it last started on any instance of
// the store, on one instance at a time; what it did is logged. Checked often (every minute), so
// whichever instance looks first after the hour runs it. False when it did not run.
bool run_hourly_purge(MetadataStore& meta, ContentStore& content, int purge_days, int content_days,
                      std::int64_t (*now)());

} // namespace qorvex::server
