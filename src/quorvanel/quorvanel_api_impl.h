#pragma once

// Private state of TQuorvanelAPIX, shared by the files that implement its operations.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "quorvanel/client_config.h"
#include "quorvanel/http_client.h"
#include "quorvanel/json_reader.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/records.h"

namespace qorvex::quorvanel {

struct TQuorvanelAPIX::Impl {
    ClientConfig config;
    bool config_loaded = false;
    std::unique_ptr<CurlSession> http;
    std::string token;
    std::string context;
    std::string user;

    // The listing in progress.
    QueryFilter filter;
    std::vector<FileRecord> page;
    std::size_t next = 0;
    bool more = false;
    std::int64_t after = 0;
    // No page of the listing was asked for yet: only the first may wait.
    bool first_page = true;
    int listing_id = 0;
    // The longest wait of a listing the service offered at logon; 0: it offers none.
    std::int64_t offered_wait_ms = 0;

    // The last progress report, or the start of the transfer: a transfer reports its progress
    // from its first quarter of a second on, and its end always, so a small file's way writes
    // the panels' progress file once, not twice.
    std::chrono::steady_clock::time_point last_progress{};
    // Whether the last request failed on the service's certificate.
    bool trust_refused = false;

    // A request with a JSON body (or none) whose answer is JSON; the result code.
    // held and give_up as in Transfer.
    int call(const std::string& method, const std::string& path, const Json* body, Json& answer,
             std::string& transport_error, std::chrono::milliseconds held = {},
             std::function<bool()> give_up = {});
    std::vector<std::string> auth_headers() const;
};

// The record as the control's properties.
void show_file(TQuorvanelAPIX& api, const FileRecord& file);

} // namespace qorvex::quorvanel
