#pragma once

#include <string>

#include "server/metadata_store.h"

// What both metadata stores share about files: the columns a file is read with and how a row of
// them becomes a StoredFile, and the names a filter leaves open.
namespace qorvex::server {

// Over files f, contexts c and the viewer's own mark rv, in the order read_file_row reads them.
inline constexpr const char* file_columns =
    "f.isn, f.control, f.name, c.name, f.origin, f.dest_name, f.description, f.size, "
    "f.stored_size, f.sha256, f.crypt, f.entry, f.purge_type, f.purge_date, f.purged_by, "
    "f.receipt, f.related_isn, f.delivery_confirmation, f.protocol_code, f.download_folder, "
    "f.context_id, f.dest_kind, f.dest_id, f.origin_user_id, f.content_id, f.content_present, "
    "rv.date ";

// Row: anything with integer(column) and text(column).
template <class Row>
StoredFile read_file_row(const Row& s) {
    StoredFile out;
    auto& r = out.record;
    r.isn = s.integer(0);
    r.control = s.integer(1);
    r.name = s.text(2);
    r.context = s.text(3);
    r.origin = s.text(4);
    r.destination = s.text(5);
    r.description = s.text(6);
    r.size = s.integer(7);
    r.stored_size = s.integer(8);
    r.sha256 = s.text(9);
    r.crypt = static_cast<int>(s.integer(10));
    r.entry = s.integer(11);
    r.purge_type = static_cast<int>(s.integer(12));
    r.purge_date = s.integer(13);
    r.purged_by = s.text(14);
    r.receipt = static_cast<int>(s.integer(15));
    r.related_isn = s.integer(16);
    r.delivery_confirmation = s.integer(17) != 0;
    r.protocol_code = static_cast<int>(s.integer(18));
    r.download_folder = s.text(19);
    out.context_id = s.integer(20);
    out.destination.kind = s.integer(21) == 0 ? PrincipalKind::user : PrincipalKind::group;
    out.destination.id = s.integer(22);
    out.destination.name = r.destination;
    out.origin_user_id = s.integer(23);
    out.content_id = s.text(24);
    out.content_present = s.integer(25) != 0;
    r.received_date = s.integer(26);
    r.received = r.received_date != 0;
    return out;
}

// A filter's origin, destination or purger that stands for any name.
bool any_name(const std::string& value);

} // namespace qorvex::server
