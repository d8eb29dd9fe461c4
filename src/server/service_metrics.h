#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/http_request.h"
#include "shared/metric_text.h"

namespace qorvex::server {

enum class Operation {
    logon,
    logoff,
    upload,
    query,
    download,
    mark_received,
    remove,
    user,
    templates,
    protocol,
    other,
};
inline constexpr std::size_t operation_count = 11;

// What the request asks for, from its method and path alone (before any session is looked up).
Operation operation_of(const HttpRequest& request);
std::string_view operation_name(Operation operation);

// The content folder's steps that reach the disk.
enum class StoreStep { commit, open };

// The figures quorvaneld serves on its metrics address. Every counter is a relaxed atomic and
// every duration a fixed-bucket histogram: a worker recording its request never waits for
// another, nor for a scrape.
class ServiceMetrics {
public:
    void request(Operation operation, int code, std::uint64_t bytes_in, std::uint64_t bytes_out,
                 double seconds);
    void database(double seconds);
    void database_failed();
    void store(StoreStep step, double seconds, bool failed);

    // The state the server holds elsewhere, read at the scrape.
    struct State {
        std::size_t connections = 0;
        std::size_t refusing = 0;
        std::size_t waiting_listings = 0;
        bool draining = false;
        bool ready = false;
    };
    std::string render(const State& state) const;

private:
    // Result codes are below 200; the last slot gathers any other.
    static constexpr std::size_t code_slots = 201;
    struct PerOperation {
        std::array<std::atomic<std::uint64_t>, code_slots> codes{};
        std::atomic<std::uint64_t> bytes_in{0};
        std::atomic<std::uint64_t> bytes_out{0};
        DurationHistogram durations;
    };
    std::array<PerOperation, operation_count> operations_;
    DurationHistogram database_durations_;
    std::atomic<std::uint64_t> database_errors_{0};
    std::array<DurationHistogram, 2> store_durations_;
    std::array<std::atomic<std::uint64_t>, 2> store_errors_{};
};

inline double seconds_since(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The process's figures: the database and the content folder record into them from wherever
// they are called.
ServiceMetrics& service_metrics();

} // namespace qorvex::server
