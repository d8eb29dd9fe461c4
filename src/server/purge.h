#pragma once

#include <chrono>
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

// The service's own upkeep: the purge, then the sweep of leftovers last written at least
// sweep_age ago. Runs when an hour has passed since it last started on any instance of the
// store, on one instance at a time; what it did is logged. Checked often (every minute), so
// whichever instance looks first after the hour runs it. False when it did not run.
bool run_hourly_purge(MetadataStore& meta, ContentStore& content, int purge_days, int content_days,
                      std::chrono::milliseconds sweep_age, std::int64_t (*now)());

// Sweeps content and temporary files last written at least min_age ago that no row names, and
// logs how many went; nothing when the rows cannot be read. At most kSweepTime long: a store
// too large for one sweep is covered by the next hours' (see ContentStore::sweep).
std::size_t sweep_content(MetadataStore& meta, ContentStore& content,
                          std::chrono::milliseconds min_age);
inline constexpr std::chrono::seconds kSweepTime{60};

// How old a leftover must be before a sweep on a shared folder may take it: older than any
// upload still in progress can have left its temporary file untouched (a connection that sends
// nothing for idle_seconds, or a head that takes head_seconds, is dropped), with a wide margin.
std::chrono::seconds safe_sweep_age(int idle_seconds, int head_seconds);

} // namespace qorvex::server
