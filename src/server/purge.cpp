#include "server/purge.h"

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

} // namespace qorvex::server
