#include "server/purge.h"

#include "server/log.h"

namespace qorvex::server {

PurgeCounts run_purge(MetadataStore& meta, ContentStore& content, int purge_days, int content_days,
                      std::int64_t now) {
    constexpr std::int64_t day = 86400;
    PurgeCounts counts;
    if (purge_days > 0) {
        counts.purged = meta.auto_purge(now - purge_days * day, now);
    }
    // Row first, then the file: a crash in between leaves an orphan the start-up sweep removes,
    // never a row that points at nothing.
    for (const auto& [isn, content_id] : meta.contents_to_discard(now - content_days * day)) {
        if (!meta.content_discarded(isn)) {
            continue;
        }
        content.remove(content_id);
        ++counts.discarded;
    }
    return counts;
}

bool run_hourly_purge(MetadataStore& meta, ContentStore& content, int purge_days, int content_days,
                      std::int64_t (*now)()) {
    return meta.run_periodic("purge", std::chrono::hours(1), [&] {
        auto counts = run_purge(meta, content, purge_days, content_days, now());
        if (counts.purged > 0 || counts.discarded > 0) {
            log_line("purge: " + std::to_string(counts.purged) + " files purged, " +
                     std::to_string(counts.discarded) + " contents discarded");
        }
    });
}

} // namespace qorvex::server
