/*
 * Turns file records, query filters and upload metadata into JSON and reads them back under
 * limits. Each to_json writes an object and its reader hands JsonReader the same set of keys,
 * pulls the fields one by one and asks ok() after the plain ones, so a new field needs its key in
 * to_json, in the reader's list and in a read call. The readers of filters and uploads answer with
 * a result code and a problem text, the file reader with an empty optional. Rules that span
 * several fields are tested after ok().
 */
#include "quorvanel/records.h"

#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"

namespace qorvex::quorvanel {

namespace {

// Upper limit for isn and related_isn in records and uploads. The filter's isn does not use it and
// takes negative numbers too.
constexpr std::int64_t max_isn = INT64_MAX;

// An absent range and an absent bound both become null: a range with only from = 100 is written as
// from 100, to null, negate false.
Json range_json(const std::optional<DateRange>& range) {
    if (!range) {
        return nullptr;
    }
    Json j = {{"negate", range->negate}};
    j["from"] = range->from ? Json(*range->from) : Json(nullptr);
    j["to"] = range->to ? Json(*range->to) : Json(nullptr);
    return j;
}

// Reads one nested range. out is assigned only once the nested object has passed, so a faulty one
// leaves the caller's value as it was. Without an object the result follows the parent reader's
// state.
bool read_range(JsonReader& parent, std::string_view key, std::optional<DateRange>& out,
                std::string& problem) {
    const Json* j = parent.object(key);
    if (j == nullptr) {
        return parent.ok();
    }
    DateRange range;
    JsonReader r(*j, {"from", "to", "negate"});
    // INT64_MIN stands for a bound that was not given. The limits below start one higher, so no
    // accepted bound can be mistaken for it, and 0 or a negative time remains a real bound.
    std::int64_t from = INT64_MIN, to = INT64_MIN;
    r.integer("from", from, INT64_MIN + 1, INT64_MAX);
    r.integer("to", to, INT64_MIN + 1, INT64_MAX);
    r.boolean("negate", range.negate);
    if (!r.ok()) {
        // The key goes in front of the nested reader's text, so a fault inside purge_date can be
        // told from the same fault inside entry.
        problem = std::string(key) + ": " + r.problem();
        return false;
    }
    if (from != INT64_MIN) {
        range.from = from;
    }
    if (to != INT64_MIN) {
        range.to = to;
    }
    out = range;
    return true;
}

} // namespace

// Capital A to F are refused, which leaves one spelling per digest: two accepted texts are equal
// exactly when the hashes are.
bool is_sha256_hex(const std::string& text) {
    if (text.size() != 64) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

Json to_json(const FileRecord& f) {
    return Json{{"isn", f.isn},
                {"control", f.control},
                {"name", f.name},
                {"context", f.context},
                {"origin", f.origin},
                {"destination", f.destination},
                {"description", f.description},
                {"size", f.size},
                {"stored_size", f.stored_size},
                {"sha256", f.sha256},
                {"crypt", f.crypt},
                {"entry", f.entry},
                {"purge_type", f.purge_type},
                {"purge_date", f.purge_date},
                {"purged_by", f.purged_by},
                {"receipt", f.receipt},
                {"related_isn", f.related_isn},
                {"delivery_confirmation", f.delivery_confirmation},
                {"protocol_code", f.protocol_code},
                {"download_folder", f.download_folder},
                {"received", f.received},
                {"received_date", f.received_date}};
}

// Fills a local record and hands it out only when it passed as a whole, so a caller never gets a
// half-read one.
std::optional<FileRecord> file_from_json(const Json& json) {
    FileRecord f;
    JsonReader r(json, {"isn",           "control",
                        "name",          "context",
                        "origin",        "destination",
                        "description",   "size",
                        "stored_size",   "sha256",
                        "crypt",         "entry",
                        "purge_type",    "purge_date",
                        "purged_by",     "receipt",
                        "related_isn",   "delivery_confirmation",
                        "protocol_code", "download_folder",
                        "received",      "received_date"});
    r.integer("isn", f.isn, 1, max_isn);
    r.integer("control", f.control, 0, INT64_MAX);
    r.text("name", f.name, 4096);
    r.text("context", f.context, 256);
    r.text("origin", f.origin, 256);
    r.text("destination", f.destination, 256);
    r.text("description", f.description, max_description_bytes);
    r.integer("size", f.size, 0, max_file_bytes);
    // The limit is 2^41 bytes against 2^40 for size, so a stored form larger than the file still
    // passes.
    r.integer("stored_size", f.stored_size, 0, max_file_bytes * 2);
    // Bounded in length only. is_sha256_hex is applied to uploads, so a record with an empty
    // digest still reads.
    r.text("sha256", f.sha256, 64);
    r.integer("crypt", f.crypt, 0, 1);
    r.integer("entry", f.entry, INT64_MIN + 1, INT64_MAX);
    r.integer("purge_type", f.purge_type, 0, 2);
    r.integer("purge_date", f.purge_date, INT64_MIN + 1, INT64_MAX);
    r.text("purged_by", f.purged_by, 256);
    r.integer("receipt", f.receipt, 0, 1000000);
    r.integer("related_isn", f.related_isn, 0, max_isn);
    r.boolean("delivery_confirmation", f.delivery_confirmation);
    r.integer("protocol_code", f.protocol_code, 0, 99999);
    r.text("download_folder", f.download_folder, 4096);
    r.boolean("received", f.received);
    r.integer("received_date", f.received_date, INT64_MIN + 1, INT64_MAX);
    // isn starts at 0, below its range, so a record that never had it set is turned down here even
    // if the reader reports no problem.
    if (!r.ok() || f.isn < 1) {
        return std::nullopt;
    }
    return f;
}

Json to_json(const QueryFilter& q) {
    return Json{{"destination", q.destination},
                {"origin", q.origin},
                {"name_mask", q.name_mask},
                {"status_destination", q.status_destination},
                {"status_logon", q.status_logon},
                {"entry", range_json(q.entry)},
                {"control", q.control},
                {"purged", q.purged},
                {"purge_type", q.purge_type},
                {"purged_by", q.purged_by},
                {"purge_date", range_json(q.purge_date)},
                {"receipts", q.receipts},
                {"count_only", q.count_only},
                {"isn", q.isn}};
}

// Reads straight into q, so after a non-zero result q can hold a mix of new and earlier values and
// must not be used as a filter.
int filter_from_json(const Json& json, QueryFilter& q, std::string& problem) {
    JsonReader r(json, {"destination", "origin", "name_mask", "status_destination", "status_logon",
                        "entry", "control", "purged", "purge_type", "purged_by", "purge_date",
                        "receipts", "count_only", "isn"});
    r.text("destination", q.destination, 256);
    r.text("origin", q.origin, 256);
    r.text("name_mask", q.name_mask, max_name_bytes);
    r.integer("status_destination", q.status_destination, 0, 2);
    r.integer("status_logon", q.status_logon, 0, 2);
    r.integer("control", q.control, INT64_MIN + 1, INT64_MAX);
    r.boolean("purged", q.purged);
    r.integer("purge_type", q.purge_type, 0, 2);
    r.text("purged_by", q.purged_by, 256);
    r.integer("receipts", q.receipts, 0, 2);
    r.boolean("count_only", q.count_only);
    r.integer("isn", q.isn, INT64_MIN + 1, INT64_MAX);
    if (!r.ok()) {
        problem = r.problem();
        return rc::bad_parameter;
    }
    // The second range is not read when the first one fails. When only purge_date is at fault,
    // q.entry may already be set.
    if (!read_range(r, "entry", q.entry, problem) ||
        !read_range(r, "purge_date", q.purge_date, problem)) {
        return rc::bad_parameter;
    }
    return rc::ok;
}

Json to_json(const UploadMeta& m) {
    return Json{{"name", m.name},
                {"description", m.description},
                {"origin", m.origin},
                {"destination", m.destination},
                {"size", m.size},
                {"plain_size", m.plain_size},
                {"sha256", m.sha256},
                {"crypt", m.crypt},
                {"protocol_code", m.protocol_code},
                {"protocol_data", m.protocol_data},
                {"download_folder", m.download_folder},
                {"force_folder", m.force_folder},
                {"delivery_confirmation", m.delivery_confirmation},
                {"receipt", m.receipt},
                {"related_isn", m.related_isn}};
}

// The first fault found decides the code: metadata that lacks a destination and also has a bad
// name answers bad_parameter, not bad_file_name.
int upload_meta_from_json(const Json& json, UploadMeta& m, std::string& problem) {
    JsonReader r(json, {"name", "description", "origin", "destination", "size", "plain_size",
                        "sha256", "crypt", "protocol_code", "protocol_data", "download_folder",
                        "force_folder", "delivery_confirmation", "receipt", "related_isn"});
    // -1 lies outside the accepted range, so a size still negative after reading was not given.
    // The struct's default of 0 could not be told from the size of an empty file.
    m.size = -1;
    m.plain_size = -1;
    r.text("name", m.name, 4096);
    r.text("description", m.description, max_description_bytes);
    r.text("origin", m.origin, 256);
    r.text("destination", m.destination, 256);
    r.integer("size", m.size, 0, max_file_bytes * 2);
    r.integer("plain_size", m.plain_size, 0, max_file_bytes);
    r.text("sha256", m.sha256, 64);
    r.integer("crypt", m.crypt, 0, 1);
    r.integer("protocol_code", m.protocol_code, 0, 99999);
    r.text("protocol_data", m.protocol_data, max_protocol_data_bytes);
    r.text("download_folder", m.download_folder, 1024);
    r.boolean("force_folder", m.force_folder);
    r.boolean("delivery_confirmation", m.delivery_confirmation);
    r.integer("receipt", m.receipt, 0, 1000000);
    r.integer("related_isn", m.related_isn, 0, max_isn);
    if (!r.ok()) {
        problem = r.problem();
        return rc::bad_parameter;
    }
    // An empty sha256 says it follows the body (the trailer of a chunked body).
    if (m.size < 0 || m.plain_size < 0 || (!m.sha256.empty() && !is_sha256_hex(m.sha256)) ||
        m.destination.empty()) {
        // One text serves all the tests above, so it states the rules instead of naming the field
        // at fault.
        problem = "size, plain_size and destination are required, sha256 empty or 64 hex digits";
        return rc::bad_parameter;
    }
    if (!is_plain_file_name(m.name)) {
        problem = "bad file name";
        return rc::bad_file_name;
    }
    // With crypt 0 the two sizes have to agree: size 1008 with plain_size 1000 is refused here,
    // but passes with crypt 1.
    if (m.crypt == 0 && m.plain_size != m.size) {
        problem = "plain_size differs from size";
        return rc::bad_parameter;
    }
    return rc::ok;
}

} // namespace qorvex::quorvanel
