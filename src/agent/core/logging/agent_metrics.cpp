/*
 * Keeps running totals of file outcomes and activation times in memory and turns them into metrics
 * text on demand. The counting calls update the maps and set changed_; f_Grava looks at that flag
 * and at the time of the last write, then has f_Texto render everything and replaces the file. One
 * mutex guards all of this state.
 */
#include "agent/core/logging/agent_metrics.h"

#include <cstring>
#include <filesystem>

#include "platform/atomic_write.h"
#include "shared/files.h"

namespace qorvex::agent {

void AgentMetrics::p_ContaArquivo(const std::string& kind, const std::string& task, int code,
                                  std::int64_t bytes, std::int64_t unix_now) {
    std::lock_guard lock(mutex_);
    changed_ = true;
    // Errors are kept by kind and code, without the task, and leave the task's last success as it
    // was.
    if (code != 0) {
        ++errors_[{kind, code}];
        return;
    }
    Task& t = tasks_[{kind, task}];
    ++t.files;
    // A negative size would wrap in the unsigned total: -1 would add 18446744073709551615.
    t.bytes += bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    t.last_success = unix_now;
}

void AgentMetrics::p_ContaAtivacao(const std::string& kind, double seconds) {
    std::lock_guard lock(mutex_);
    changed_ = true;
    // The lookup inserts a null pointer for a new kind. It has to be filled before the lock is
    // released, because f_Texto uses each pointer without a test.
    auto& histogram = activations_[kind];
    if (!histogram) {
        histogram = std::make_unique<DurationHistogram>();
    }
    histogram->observe(seconds);
}

// The text format wants the samples of a family together under its heading, hence three passes
// over tasks_ instead of one.
std::string AgentMetrics::f_Texto() const {
    std::lock_guard lock(mutex_);
    std::string out;
    auto labels = [](const std::string& kind, const std::string& task) {
        return metric_label("kind", kind) + "," + metric_label("task", task);
    };
    metric_family(out, "qorvex_files_total", "counter",
                  "Files transferred and confirmed, by session kind and task.");
    for (const auto& [key, t] : tasks_) {
        metric_sample(out, "qorvex_files_total", labels(key.first, key.second), t.files);
    }
    metric_family(out, "qorvex_bytes_total", "counter",
                  "Bytes of the files transferred, by session kind and task.");
    for (const auto& [key, t] : tasks_) {
        metric_sample(out, "qorvex_bytes_total", labels(key.first, key.second), t.bytes);
    }
    metric_family(out, "qorvex_last_success_timestamp_seconds", "gauge",
                  "When a file of the task last went through (Unix time).");
    for (const auto& [key, t] : tasks_) {
        metric_sample(out, "qorvex_last_success_timestamp_seconds", labels(key.first, key.second),
                      static_cast<std::uint64_t>(t.last_success));
    }
    metric_family(out, "qorvex_errors_total", "counter",
                  "Files that failed, by session kind and result code.");
    for (const auto& [key, n] : errors_) {
        metric_sample(out, "qorvex_errors_total",
                      metric_label("kind", key.first) + "," +
                          metric_label("code", std::to_string(key.second)),
                      n);
    }
    metric_family(out, "qorvex_activation_duration_seconds", "histogram",
                  "Duration of the activations, by session kind.");
    for (const auto& [kind, histogram] : activations_) {
        histogram->write(out, "qorvex_activation_duration_seconds", metric_label("kind", kind));
    }
    return out;
}

// The lock is taken twice, not held throughout: f_Texto locks the same non-recursive mutex, and
// counting need not wait for the disk.
std::string AgentMetrics::f_Grava(const std::string& path,
                                  std::chrono::steady_clock::time_point now,
                                  std::chrono::seconds every, bool forced) {
    {
        std::lock_guard lock(mutex_);
        // forced skips only the interval; without a path or a change nothing is written even then.
        if (path.empty() || !changed_ || (!forced && now - written_at_ < every)) {
            return {};
        }
        // Cleared before the text is made, so an outcome counted during the write sets it again
        // and reaches the next one. Clearing it afterwards could lose that outcome.
        changed_ = false;
        written_at_ = now;
    }
    f_CriaPastas(std::filesystem::path(path).parent_path().string());
    // Readable by the node exporter's user: the figures name kinds and tasks, no file or secret.
    const int error = platform::replace_file_contents(path, f_Texto(), 0644);
    std::lock_guard lock(mutex_);
    std::string reason = error != 0 ? std::strerror(error) : "";
    if (error != 0) {
        // Lets a later call try again even if nothing new is counted; written_at_ has moved on, so
        // an unforced one waits out the interval.
        changed_ = true;
    }
    // A full disk fails every write: it is told once, until a write goes through again.
    if (reason == last_error_) {
        return {};
    }
    last_error_ = reason;
    return reason;
}

// Only A to Z are lowered, so "NÃO" becomes "nÃo", which is why that spelling is listed. Any other
// setting is returned with its letter case untouched, since paths may depend on it.
std::string f_ArqMetricasEfetivo(const std::string& setting) {
    std::string lower;
    for (char c : setting) {
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (lower == "nao" || lower == "não" || lower == "nÃo") {
        return {};
    }
    return setting;
}

} // namespace qorvex::agent
