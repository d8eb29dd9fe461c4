#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorvanel/json_reader.h"

// The JSON records the control and the server exchange (docs/quorvanel-protocol.md).
namespace qorvex::quorvanel {

inline constexpr std::size_t max_description_bytes = 1024;
inline constexpr std::size_t max_protocol_data_bytes = 64 * 1024;
// Protocol data longer than this travels base64-coded in a header of its own: coded again
// inside the metadata header it would not fit the request head.
inline constexpr std::size_t protocol_data_in_meta_bytes = 4 * 1024;
inline constexpr std::string_view protocol_data_header = "Quorvanel-Protocol-Data";
inline constexpr std::int64_t max_file_bytes = std::int64_t{1} << 40;

struct FileRecord {
    std::int64_t isn = 0;
    std::int64_t control = 0;
    std::string name;
    std::string context;
    std::string origin;
    std::string destination;
    std::string description;
    std::int64_t size = 0;
    std::int64_t stored_size = 0;
    std::string sha256;
    int crypt = 0;
    std::int64_t entry = 0;
    int purge_type = 0;
    std::int64_t purge_date = 0;
    std::string purged_by;
    int receipt = 0;
    std::int64_t related_isn = 0;
    bool delivery_confirmation = false;
    int protocol_code = 0;
    std::string download_folder;
    bool received = false;
    std::int64_t received_date = 0;
};

Json to_json(const FileRecord& file);
// Strict reading; nullopt when a field is missing its type or range.
std::optional<FileRecord> file_from_json(const Json& json);

// Half-open range of seconds since 1970 UTC; an absent bound is open.
struct DateRange {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    bool negate = false;
};

struct QueryFilter {
    std::string destination;
    std::string origin;
    std::string name_mask;
    int status_destination = 0;
    int status_logon = 0;
    std::optional<DateRange> entry;
    std::int64_t control = 0;
    bool purged = false;
    int purge_type = 0;
    std::string purged_by;
    std::optional<DateRange> purge_date;
    int receipts = 0;
    bool count_only = false;
    std::int64_t isn = 0;
};

Json to_json(const QueryFilter& filter);
// Returns 0 or the result code of the fault (112 for a malformed field).
int filter_from_json(const Json& json, QueryFilter& out, std::string& problem);

struct UploadMeta {
    std::string name;
    std::string description;
    std::string origin;
    std::string destination;
    std::int64_t size = 0;
    std::int64_t plain_size = 0;
    // Of the body; empty when it travels in the trailer of a chunked body instead.
    std::string sha256;
    int crypt = 0;
    int protocol_code = 0;
    std::string protocol_data;
    std::string download_folder;
    bool force_folder = false;
    bool delivery_confirmation = false;
    int receipt = 0;
    std::int64_t related_isn = 0;
};

Json to_json(const UploadMeta& meta);
// Returns 0 or the result code of the fault (111 bad name, 112 malformed field).
int upload_meta_from_json(const Json& json, UploadMeta& out, std::string& problem);

bool is_sha256_hex(const std::string& text);

} // namespace qorvex::quorvanel
