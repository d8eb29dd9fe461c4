/*
 * Appends metrics in the Prometheus text format to a string the caller owns: metric_family writes
 * the two heading lines, the metric_sample overloads write one line each, and metric_label builds
 * one escaped label. DurationHistogram counts durations in relaxed atomics, one count per range,
 * and adds the ranges up only when it is written.
 */
#include "shared/metric_text.h"

#include <cmath>
#include <cstdio>

namespace qorvex {

void metric_family(std::string& out, std::string_view name, std::string_view type,
                   std::string_view help) {
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

namespace {

// labels is text already joined with commas, such as a="1",b="2"; when it is empty the braces are
// left out too.
void sample_name(std::string& out, std::string_view name, std::string_view labels) {
    out.append(name);
    if (!labels.empty()) {
        out.append("{").append(labels).append("}");
    }
    out.append(" ");
}

} // namespace

void metric_sample(std::string& out, std::string_view name, std::string_view labels,
                   std::uint64_t value) {
    sample_name(out, name, labels);
    out.append(std::to_string(value)).append("\n");
}

void metric_sample(std::string& out, std::string_view name, std::string_view labels, double value) {
    sample_name(out, name, labels);
    // Infinity and NaN are spelled out because printf would write them as inf and nan.
    if (std::isinf(value)) {
        out.append(value > 0 ? "+Inf" : "-Inf");
    } else if (std::isnan(value)) {
        out.append("NaN");
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", value);
        out.append(text);
    }
    out.append("\n");
}

std::string metric_label(std::string_view name, std::string_view value) {
    std::string out(name);
    out += "=\"";
    for (char c : value) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// A value equal to a bound counts in that bound's bucket; one above all bounds lands in slot
// bounds.size(), the +Inf bucket.
void DurationHistogram::observe(double seconds) noexcept {
    std::size_t slot = 0;
    while (slot < bounds.size() && seconds > bounds[slot]) {
        ++slot;
    }
    buckets_[slot].fetch_add(1, std::memory_order_relaxed);
    // A negative or NaN duration adds 0 to the sum, though its bucket is still counted; fractions
    // of a microsecond are cut off.
    const double micros = seconds > 0 ? seconds * 1e6 : 0;
    sum_micros_.fetch_add(static_cast<std::uint64_t>(micros), std::memory_order_relaxed);
}

std::uint64_t DurationHistogram::count() const noexcept {
    std::uint64_t total = 0;
    for (const auto& bucket : buckets_) {
        total += bucket.load(std::memory_order_relaxed);
    }
    return total;
}

void DurationHistogram::write(std::string& out, std::string_view name,
                              std::string_view labels) const {
    const std::string bucket_name = std::string(name) + "_bucket";
    const std::string prefix = labels.empty() ? std::string() : std::string(labels) + ",";
    // Bucket samples are cumulative: counts of 2, 3 and 1 are written as 2, 5 and 6. The same
    // total serves for _count, so it matches the +Inf bucket even while other threads call
    // observe.
    std::uint64_t running = 0;
    for (std::size_t i = 0; i <= bounds.size(); ++i) {
        running += buckets_[i].load(std::memory_order_relaxed);
        std::string le = "+Inf";
        if (i < bounds.size()) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", bounds[i]);
            le = text;
        }
        metric_sample(out, bucket_name, prefix + metric_label("le", le), running);
    }
    metric_sample(out, std::string(name) + "_sum", labels,
                  static_cast<double>(sum_micros_.load(std::memory_order_relaxed)) / 1e6);
    metric_sample(out, std::string(name) + "_count", labels, running);
}

} // namespace qorvex
