#include "server/purge.h"

#include <algorithm>

#include "server/log.h"

namespace qorvex::server {

PurgeCounts run_purge(MetadataStore& meta, ContentStore& content, int purge_days, int content_days,
                      std::int64_t now) {
    constexpr std::int64_t day = 86400;
    PurgeCounts counts;
    if (purge_days > 0) {
        counts.purged = meta.auto_purge(now - purge_days * day, now);
    }
    // Row first, then the file: a crash in between leaves an orphan the sweep removes, never a
    // row that points at nothing.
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
                      std::chrono::milliseconds sweep_age, std::int64_t (*now)()) {
    return meta.run_periodic("purge", std::chrono::hours(1), [&] {
        auto counts = run_purge(meta, content, purge_days, content_days, now());
        sweep_content(meta, content, sweep_age);
        // One line an hour even when nothing was due: with several instances it shows which
        // one ran the upkeep, and that only one did; written once the sweep is over too.
        log_line("purge: " + std::to_string(counts.purged) + " files purged, " +
                 std::to_string(counts.discarded) + " contents discarded");
    });
}

std::size_t sweep_content(MetadataStore& meta, ContentStore& content,
                          std::chrono::milliseconds min_age) {
    std::optional<std::vector<std::string>> keep;
    try {
        keep = meta.content_ids();
    } catch (const StoreUnavailable&) {
        keep.reset();
    }
    if (!keep) {
        log_error("leftover content not swept: the store cannot be read");
        return 0;
    }
    auto swept = content.sweep(*keep, min_age, std::chrono::steady_clock::now() + kSweepTime);
    if (swept > 0) {
        log_line("removed " + std::to_string(swept) + " leftover content files");
    }
    return swept;
}

std::chrono::seconds safe_sweep_age(int idle_seconds, int head_seconds) {
    return std::max<std::chrono::seconds>(
        std::chrono::hours(1), std::chrono::seconds(2 * std::max(idle_seconds, head_seconds)));
}

} // namespace qorvex::server
