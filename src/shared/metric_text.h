#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex {

// Pieces of the metrics text format (exposition format 0.0.4) that the service serves and the
// agent writes for the node exporter.

// "# HELP" and "# TYPE" lines of one metric family.
void metric_family(std::string& out, std::string_view name, std::string_view type,
                   std::string_view help);
// name{labels} value; labels already formatted ("a=\"x\",b=\"y\"") or empty.
void metric_sample(std::string& out, std::string_view name, std::string_view labels,
                   std::uint64_t value);
void metric_sample(std::string& out, std::string_view name, std::string_view labels, double value);
// A label pair, its value escaped as the format wants (backslash, quote, line feed).
std::string metric_label(std::string_view name, std::string_view value);

// Durations in fixed buckets: one relaxed atomic add per observation and no lock, so that many
// threads record at once without waiting for each other.
class DurationHistogram {
public:
    static constexpr std::array<double, 14> bounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5,
                                                      1,     2.5,  5,     10,   30,  60,   300};

    void observe(double seconds) noexcept;
    // The _bucket, _sum and _count samples. The count is the buckets' own total, so a scrape
    // that races an observation still shows a consistent histogram.
    void write(std::string& out, std::string_view name, std::string_view labels) const;
    std::uint64_t count() const noexcept;

private:
    // Not cumulative: the last one holds what lies beyond every bound.
    std::array<std::atomic<std::uint64_t>, bounds.size() + 1> buckets_{};
    std::atomic<std::uint64_t> sum_micros_{0};
};

} // namespace qorvex
