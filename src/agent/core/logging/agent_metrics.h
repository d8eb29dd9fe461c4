#pragma once

// The agent's figures for the node exporter's textfile collector: files and bytes per kind and
// task, errors by code, the last success per task and activation durations, in the metrics text
// format. The sessions count as they collect each file's outcome; the controller's activity
// signal writes the file. The agent opens no socket for them.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "shared/metric_text.h"

namespace qorvex::agent {

class AgentMetrics {
public:
    // One file's outcome: code 0 counts the file and its bytes, any other an error of that code.
    void p_ContaArquivo(const std::string& kind, const std::string& task, int code,
                        std::int64_t bytes, std::int64_t unix_now);
    void p_ContaAtivacao(const std::string& kind, double seconds);
    std::string f_Texto() const;
    // Replaces the file at path (temporary name in its folder, flushed, renamed) when something
    // changed and the last write is at least `every` old, or at once with forced. The reason it
    // could not, the first time only; else "".
    std::string f_Grava(const std::string& path, std::chrono::steady_clock::time_point now,
                        std::chrono::seconds every, bool forced);

private:
    struct Task {
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
        std::int64_t last_success = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Task> tasks_;
    std::map<std::pair<std::string, int>, std::uint64_t> errors_;
    std::map<std::string, std::unique_ptr<DurationHistogram>> activations_;
    // Nothing is written before there is something to count: an agent that could not start
    // leaves no file.
    bool changed_ = false;
    std::chrono::steady_clock::time_point written_at_{};
    std::string last_error_;
};

// The file's name from the general file's setting: its default in the data folder, or "" (off)
// for "NAO".
std::string f_ArqMetricasEfetivo(const std::string& setting);

} // namespace qorvex::agent
