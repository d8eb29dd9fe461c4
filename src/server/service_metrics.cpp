/*
 * Counts what the service does and writes the figures out as metrics text. operation_of sorts a
 * request by path and method into an Operation, whose number picks the counters that request adds
 * to; timings and failures of the database and the content folder go to counters of their own in
 * the one object service_metrics returns. render loads the counters while others may still be
 * adding, so figures within one scrape can be slightly apart. The gauges are not kept here but
 * come in with State.
 */
#include "server/service_metrics.h"

#include "quorvanel/result_codes.h"

namespace qorvex::server {

namespace {

// Indexed by the number of the Operation, so the order is that of the enum. With a name left out
// this still compiles, but the later names shift and the last is empty.
constexpr std::array<std::string_view, operation_count> operation_names = {
    "logon",  "logoff", "upload",    "query",    "download", "mark_received",
    "remove", "user",   "templates", "protocol", "other",
};

// In the order of StoreStep. render walks the per-step arrays of ServiceMetrics by this size, so
// they have to grow together.
constexpr std::array<std::string_view, 2> store_step_names = {"commit", "open"};

bool ends_with(std::string_view text, std::string_view end) {
    // The lengths are compared first: with text shorter than end the unsigned subtraction would
    // wrap around and substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

// Exact paths are tested before prefixes, and that order counts: "/v1/files/query" also begins
// with "/v1/files/", and a POST to it would end as other if the prefix came first. Where a branch
// does not test the method, any method counts as that operation.
Operation operation_of(const HttpRequest& request) {
    const std::string_view path = request.path;
    const std::string_view method = request.method;
    if (path == "/v1/session") {
        return method == "POST"     ? Operation::logon
               : method == "DELETE" ? Operation::logoff
                                    : Operation::other;
    }
    if (path == "/v1/files") {
        return method == "POST" ? Operation::upload : Operation::other;
    }
    if (path == "/v1/files/query") {
        return Operation::query;
    }
    // The endings go before the method: DELETE on "/v1/files/17" is remove, but on
    // "/v1/files/17/content" it counts as download.
    if (path.starts_with("/v1/files/")) {
        if (ends_with(path, "/content")) {
            return Operation::download;
        }
        if (ends_with(path, "/received")) {
            return Operation::mark_received;
        }
        return method == "DELETE" ? Operation::remove : Operation::other;
    }
    if (path.starts_with("/v1/users/")) {
        return Operation::user;
    }
    // The prefix has no slash at its end, so the bare path counts as well as those below it.
    if (path.starts_with("/v1/templates")) {
        return Operation::templates;
    }
    if (path == "/v1/protocol") {
        return Operation::protocol;
    }
    return Operation::other;
}

std::string_view operation_name(Operation operation) {
    return operation_names[static_cast<std::size_t>(operation)];
}

void ServiceMetrics::request(Operation operation, int code, std::uint64_t bytes_in,
                             std::uint64_t bytes_out, double seconds) {
    PerOperation& o = operations_[static_cast<std::size_t>(operation)];
    // Codes 0 to 199 have a slot each and slot 200 takes the rest: 104 goes to slot 104, while 200
    // and -1 both go to slot 200. No code can reach outside the array.
    const auto slot = code >= 0 && static_cast<std::size_t>(code) < code_slots - 1
                          ? static_cast<std::size_t>(code)
                          : code_slots - 1;
    o.codes[slot].fetch_add(1, std::memory_order_relaxed);
    o.bytes_in.fetch_add(bytes_in, std::memory_order_relaxed);
    o.bytes_out.fetch_add(bytes_out, std::memory_order_relaxed);
    o.durations.observe(seconds);
}

void ServiceMetrics::database(double seconds) {
    database_durations_.observe(seconds);
}

// Separate from database() because Database::exec reports a failure without a duration, while
// Statement::step reports both.
void ServiceMetrics::database_failed() {
    database_errors_.fetch_add(1, std::memory_order_relaxed);
}

void ServiceMetrics::store(StoreStep step, double seconds, bool failed) {
    const auto i = static_cast<std::size_t>(step);
    // A failed step is timed too, so the errors are a part of the steps in the histogram.
    store_durations_[i].observe(seconds);
    if (failed) {
        store_errors_[i].fetch_add(1, std::memory_order_relaxed);
    }
}

std::string ServiceMetrics::render(const State& state) const {
    std::string out;
    auto op_label = [](std::size_t i) { return metric_label("operation", operation_names[i]); };

    metric_family(out, "quorvaneld_requests_total", "counter",
                  "Requests answered, by operation and result code.");
    for (std::size_t i = 0; i < operation_count; ++i) {
        for (std::size_t c = 0; c < code_slots; ++c) {
            const auto n = operations_[i].codes[c].load(std::memory_order_relaxed);
            // Zero counts are left out, as 11 operations with 201 slots each would make 2211
            // lines. The line of a code therefore appears only once that code has occurred.
            if (n != 0) {
                const std::string code = c < code_slots - 1 ? std::to_string(c) : "other";
                metric_sample(out, "quorvaneld_requests_total",
                              op_label(i) + "," + metric_label("code", code), n);
            }
        }
    }

    metric_family(out, "quorvaneld_logons_total", "counter",
                  "Logons, accepted (code 0) or refused (any other code).");
    const auto& logons = operations_[static_cast<std::size_t>(Operation::logon)].codes;
    // Logons are added up from the codes of that operation, not counted a second time. Starting at
    // 1 leaves out the accepted ones, which holds as long as rc::ok is 0: with 5 of code 0, 2 of
    // code 104 and 1 in the last slot, accepted is 5 and refused 3.
    std::uint64_t refused = 0;
    for (std::size_t c = 1; c < code_slots; ++c) {
        refused += logons[c].load(std::memory_order_relaxed);
    }
    metric_sample(out, "quorvaneld_logons_total", metric_label("result", "accepted"),
                  logons[quorvanel::rc::ok].load(std::memory_order_relaxed));
    metric_sample(out, "quorvaneld_logons_total", metric_label("result", "refused"), refused);

    metric_family(out, "quorvaneld_received_bytes_total", "counter",
                  "Request body bytes read, by operation.");
    for (std::size_t i = 0; i < operation_count; ++i) {
        metric_sample(out, "quorvaneld_received_bytes_total", op_label(i),
                      operations_[i].bytes_in.load(std::memory_order_relaxed));
    }
    metric_family(out, "quorvaneld_sent_bytes_total", "counter",
                  "Answer bytes written (heads and bodies), by operation.");
    for (std::size_t i = 0; i < operation_count; ++i) {
        metric_sample(out, "quorvaneld_sent_bytes_total", op_label(i),
                      operations_[i].bytes_out.load(std::memory_order_relaxed));
    }

    metric_family(out, "quorvaneld_request_duration_seconds", "histogram",
                  "Time from a complete request head to the end of its answer, by operation.");
    for (std::size_t i = 0; i < operation_count; ++i) {
        operations_[i].durations.write(out, "quorvaneld_request_duration_seconds", op_label(i));
    }

    metric_family(out, "quorvaneld_database_duration_seconds", "histogram",
                  "Time of each metadata database statement.");
    database_durations_.write(out, "quorvaneld_database_duration_seconds", "");
    metric_family(out, "quorvaneld_database_errors_total", "counter",
                  "Metadata database statements that failed.");
    metric_sample(out, "quorvaneld_database_errors_total", "",
                  database_errors_.load(std::memory_order_relaxed));

    metric_family(out, "quorvaneld_store_duration_seconds", "histogram",
                  "Time of the content folder's disk steps, by step.");
    for (std::size_t i = 0; i < store_step_names.size(); ++i) {
        store_durations_[i].write(out, "quorvaneld_store_duration_seconds",
                                  metric_label("step", store_step_names[i]));
    }
    metric_family(out, "quorvaneld_store_errors_total", "counter",
                  "Content folder steps that failed, by step.");
    for (std::size_t i = 0; i < store_step_names.size(); ++i) {
        metric_sample(out, "quorvaneld_store_errors_total",
                      metric_label("step", store_step_names[i]),
                      store_errors_[i].load(std::memory_order_relaxed));
    }

    metric_family(out, "quorvaneld_connections", "gauge", "Client connections open.");
    metric_sample(out, "quorvaneld_connections", "", std::uint64_t{state.connections});
    metric_family(out, "quorvaneld_refusing_connections", "gauge",
                  "Connections over the limit, being answered 104.");
    metric_sample(out, "quorvaneld_refusing_connections", "", std::uint64_t{state.refusing});
    metric_family(out, "quorvaneld_waiting_listings", "gauge",
                  "Listings held until a file for them commits or their wait ends.");
    metric_sample(out, "quorvaneld_waiting_listings", "", std::uint64_t{state.waiting_listings});
    metric_family(out, "quorvaneld_draining", "gauge",
                  "1 once a stop signal came and transfers in progress are finishing.");
    metric_sample(out, "quorvaneld_draining", "", std::uint64_t{state.draining ? 1U : 0U});
    metric_family(out, "quorvaneld_ready", "gauge",
                  "1 when the content folder takes files and the database answers.");
    metric_sample(out, "quorvaneld_ready", "", std::uint64_t{state.ready ? 1U : 0U});
    return out;
}

// Built on first use, which the language makes happen once even when several threads arrive
// together, so code that runs early can record too. The figures begin at zero with each process.
ServiceMetrics& service_metrics() {
    static ServiceMetrics metrics;
    return metrics;
}

} // namespace qorvex::server
